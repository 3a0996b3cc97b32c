// What a running station's health report means for --diagnose: its exit
// status, or no report at all when the answer is not one.
#include "app/DiagnoseCommand.h"

#include <QtTest>

class TestDiagnoseReport : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a whole report with the expected exit status: 1 as soon as a line fails, 0
    // when lines only warn or are not checked yet.
    void statusOfReport_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("status");
        // Stands for an empty optional, since the column holds plain ints. It must match the
        // value_or in the test below.
        const int noReport = -1;
        QTest::newRow("all ok") << "ok settings: a.conf is readable and writable\nok xmpp: signed in\n" << 0;
        QTest::newRow("warnings only") << "ok settings: fine\nwarn router: not checked: off\n" << 0;
        QTest::newRow("not checked yet") << "unknown camera: not checked yet\n" << 0;
        QTest::newRow("one failure") << "ok settings: fine\nfail xmpp: cannot connect\n" << 1;
        QTest::newRow("empty") << "" << noReport;
        // The last line lacks its line break, so the whole text is refused, although its first
        // line is good.
        QTest::newRow("cut short") << "ok settings: fine\nfail xm" << noReport;
        QTest::newRow("not a report") << "HTTP/1.1 200 OK\n" << noReport;
        QTest::newRow("unknown state") << "bad settings: fine\n" << noReport;
        // Only the word that opens a line is its state; "fail" further on is plain text and leaves
        // the status at 0.
        QTest::newRow("failure word inside a text") << "ok settings: fail xmpp: no\n" << 0;
    }
    void statusOfReport()
    {
        QFETCH(QString, report);
        QFETCH(int, status);
        QCOMPARE(DiagnoseCommand::statusOfReport(report).value_or(-1), status);
    }
};

QTEST_GUILESS_MAIN(TestDiagnoseReport)
#include "tst_DiagnoseReport.moc"
