// What the request handlers of the service share: the stores, the XMPP
// server, the client for the stations' own servers, and the bound ports.
// Built and owned by StationService; handlers keep a reference.
#pragma once

#include <QString>

class AccountStore;
class ArchiveStore;
class CommandChannels;
class StationClient;
class StationRegistry;
class XmppService;

struct ServiceContext {
    AccountStore& accounts;
    StationRegistry& stations;
    ArchiveStore& archive;
    XmppService& xmpp;
    StationClient& client;
    CommandChannels& commands;
    quint16 webPort = 0;
    quint16 imagePort = 0;
    quint16 archivePort = 0;
    quint16 xmppPort = 0;
    // Used in addresses handed out when a request names no host of its own.
    QString hostName;
};
