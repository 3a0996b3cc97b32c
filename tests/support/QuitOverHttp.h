// The whole station in-process, told to quit over its own HTTP server by a
// client that gives up before the quit alert is answered, as the service's
// client does after a few seconds. With a display the alert runs an event
// loop of its own: the client disconnects while it is up, and "OK" is pressed
// once the station's server has dropped the connection. Offscreen the alert
// is dismissed at once; the client disconnects right after sending.
// Main thread, inside a test that owns the QApplication.
#pragma once

#include <QStringList>

struct QuitOverHttpRun {
    // What the station's run returned (bounded: a stuck run ends by SIGTERM).
    int exitStatus = -1;
    // A modal alert was up while the command ran.
    bool alertShown = false;
    // The server had dropped the connection before "OK" was pressed.
    bool droppedDuringAlert = false;
    QStringList log;
};

QuitOverHttpRun quitOverHttpWhileTheClientGivesUp();
