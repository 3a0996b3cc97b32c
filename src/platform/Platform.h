// The platform services every component may use, passed by reference.
// The objects are owned by main() (or by a test) and outlive every component.
#pragma once

class SettingsStore;
class NotificationBus;
class Scheduler;
class HttpClient;
class Alerts;
class Browser;
class CaptureDevices;
struct Configuration;

struct Platform {
    SettingsStore& settings;
    NotificationBus& bus;
    Scheduler& scheduler;
    HttpClient& http;
    Alerts& alerts;
    Browser& browser;
    const Configuration& config;
    // The cameras; null where no capture layer is needed (most tests).
    CaptureDevices* capture = nullptr;
};
