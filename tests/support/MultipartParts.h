// Splits a multipart/form-data body into its parts, for tests that check what
// a client really sent.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

// Holds one part of a form body as multipartParts() cuts it out. That function takes the boundary
// from the content type, walks the body from delimiter to delimiter and reads the part's headers
// with regular expressions. A header or attribute that is absent leaves its field empty, as with
// fileName for a plain form value.
struct MultipartPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray body;
};

inline QList<MultipartPart> multipartParts(const QByteArray& contentType, const QByteArray& body)
{
    // The boundary may be quoted or bare; without one the list comes back empty.
    const auto boundaryMatch = QRegularExpression(QStringLiteral("boundary=\"?([^\";]+)\"?"))
                                   .match(QString::fromLatin1(contentType));
    QList<MultipartPart> parts;
    if (!boundaryMatch.hasMatch())
        return parts;
    const QByteArray delimiter = "--" + boundaryMatch.captured(1).toLatin1();
    int start = body.indexOf(delimiter);
    while (start >= 0) {
        start += delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole body.
        if (body.mid(start, 2) == "--")
            break;
        start += 2; // CRLF after the delimiter
        // The line break before a delimiter belongs to the delimiter, so it is kept out of the
        // part's body. A last part with no delimiter after it is dropped.
        const int next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray part = body.mid(start, next - start);
        const int headerEnd = part.indexOf("\r\n\r\n");
        MultipartPart parsed;
        const QString headers = QString::fromLatin1(part.left(headerEnd));
        parsed.name
            = QRegularExpression(QStringLiteral("name=\"([^\"]*)\"")).match(headers).captured(1).toLatin1();
        parsed.fileName = QRegularExpression(QStringLiteral("filename=\"([^\"]*)\""))
                              .match(headers)
                              .captured(1)
                              .toLatin1();
        parsed.contentType = QRegularExpression(QStringLiteral("(?i)content-type: *([^\r\n]*)"))
                                 .match(headers)
                                 .captured(1)
                                 .toLatin1();
        parsed.body = part.mid(headerEnd + 4);
        parts << parsed;
        // Steps over that line break, so start is again at the dashes of a delimiter, as the top
        // of the loop expects.
        start = next + 2;
    }
    return parts;
}
