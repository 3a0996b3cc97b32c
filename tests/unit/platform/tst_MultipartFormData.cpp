/*
 * Checks the reading of multipart/form-data in the two steps a server takes: boundary() extracts
 * the delimiter from the Content-Type header, and parse() uses it to split the body into parts.
 * Either gives an empty result on bad input, and parse() can also explain the refusal in a string.
 * find() then picks a part by its name, or answers null.
 */
#include "platform/http/MultipartFormData.h"

#include <QtTest>

namespace {
// Builds a form with two text fields and one file. Each delimiter after the first begins with the
// line end before it, which therefore belongs to no value; the last one carries two more dashes.
QByteArray frameForm(const QByteArray& boundary, const QByteArray& jpeg)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\nabc123\r\n--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\nwebcams\r\n--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"frame\"; filename=\"frame.jpg\"\r\nContent-Type: "
          "image/jpeg\r\n\r\n"
        + jpeg + "\r\n--" + boundary + "--\r\n";
}
} // namespace

class TestMultipartFormData : public QObject {
    Q_OBJECT
private slots:
    void readsTheBoundary_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("boundary");
        QTest::newRow("plain") << QByteArray("multipart/form-data; boundary=abc") << QByteArray("abc");
        // Quotes allow the space and the colon, and are not part of the boundary themselves.
        QTest::newRow("quoted") << QByteArray("multipart/form-data; boundary=\"a b:c\"")
                                << QByteArray("a b:c");
        // The type and the parameter name match in any case, and another parameter may come first.
        QTest::newRow("case and order")
            << QByteArray("Multipart/Form-Data; charset=utf-8; BOUNDARY=xyz") << QByteArray("xyz");
        QTest::newRow("other type") << QByteArray("application/x-www-form-urlencoded") << QByteArray();
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
        QTest::newRow("empty boundary") << QByteArray("multipart/form-data; boundary=") << QByteArray();
        // 71 characters are one more than the multipart standard allows.
        QTest::newRow("too long") << QByteArray("multipart/form-data; boundary=") + QByteArray(71, 'x')
                                  << QByteArray();
    }
    void readsTheBoundary()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, boundary);
        const auto found = MultipartFormData::boundary(contentType);
        // Turns a missing result into an empty array, so the rows expecting an empty boundary are
        // met by a refusal.
        QCOMPARE(found.value_or(QByteArray()), boundary);
    }

    void readsTheFrameUploadForm()
    {
        // The data holds a line end followed by "--boundar", one letter short of the real
        // delimiter. A parser that settles for a partial match would cut the image here.
        const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0\r\n--boundar\r\n\x00\xff\xd9", 17);
        const auto parts = MultipartFormData::parse(frameForm("boundary", jpeg), "boundary");
        // Must come before the uses below, which dereference the result.
        QVERIFY(parts);
        QCOMPARE(parts->size(), std::size_t(3));
        QCOMPARE(MultipartFormData::find(*parts, "id")->data, QByteArray("abc123"));
        // A missing file name, not an empty one, is what marks an ordinary field.
        QVERIFY(!MultipartFormData::find(*parts, "id")->fileName);
        QCOMPARE(MultipartFormData::find(*parts, "path")->data, QByteArray("webcams"));
        const MultipartPart* frame = MultipartFormData::find(*parts, "frame");
        QCOMPARE(*frame->fileName, QStringLiteral("frame.jpg"));
        QCOMPARE(frame->contentType, QByteArray("image/jpeg"));
        // Compares every byte, as line ends inside a file must be neither changed nor trimmed.
        QCOMPARE(frame->data, jpeg);
        QVERIFY(!MultipartFormData::find(*parts, "other"));
    }

    void acceptsAPreambleAndAnEmptyValue()
    {
        // Text before the first delimiter is skipped. After the name, two line ends close the
        // part's head and the third belongs to the delimiter, which leaves an empty value. The
        // closing delimiter needs no line end after it.
        const QByteArray body
            = "preamble\r\n--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n--b--";
        const auto parts = MultipartFormData::parse(body, "b");
        QVERIFY(parts);
        // The preamble must not count as a part.
        QCOMPARE(parts->size(), std::size_t(1));
        QCOMPARE(parts->front().data, QByteArray());
    }

    void refusesBrokenForms_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no boundary in body") << QByteArray("just text");
        // 120 bytes end just after the first dash of the delimiter that follows "webcams". The
        // part before it is whole, yet the form is refused instead of returned in part.
        QTest::newRow("cut short") << frameForm("b", "jpeg").left(120);
        // The value simply runs out; without a delimiter nothing shows that it is complete.
        QTest::newRow("no closing delimiter")
            << QByteArray("--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nvalue");
        QTest::newRow("part without a name")
            << QByteArray("--b\r\nContent-Disposition: form-data\r\n\r\nv\r\n--b--");
        // It has a name, so only the disposition type can be the reason for the refusal.
        QTest::newRow("not form data")
            << QByteArray("--b\r\nContent-Disposition: attachment; name=\"x\"\r\n\r\nv\r\n--b--");
        // The boundary is followed by other characters, so this line does not count as a
        // delimiter.
        QTest::newRow("junk after boundary") << QByteArray("--bXX\r\n\r\nv\r\n--b--");
    }
    void refusesBrokenForms()
    {
        QFETCH(QByteArray, body);
        QString error;
        QVERIFY(!MultipartFormData::parse(body, "b", &error));
        // A refusal has to come with a reason for the caller to report.
        QVERIFY(!error.isEmpty());
    }
};

// Parsing works on byte arrays alone, hence no application object.
QTEST_APPLESS_MAIN(TestMultipartFormData)
#include "tst_MultipartFormData.moc"
