// Settings keys, notification names and fixed values shared by every component.
// Each key is stored under its own name in the settings file.
#pragma once

namespace Keys {
constexpr const char* SETTS_USERNAME = "SETTS_USERNAME";
constexpr const char* SETTS_PASSWORD = "SETTS_PASSWORD";
constexpr const char* SETTS_CAM_NAME = "SETTS_CAM_NAME";
constexpr const char* SETTS_FOLDER = "SETTS_FOLDER";
constexpr const char* SETTS_APP_VERSION = "SETTS_APP_VERSION";
constexpr const char* SETTS_LIVE_LIST = "SETTS_LIVE_LIST";
constexpr const char* SETTS_LIVE_THUMB = "SETTS_LIVE_THUMB";
constexpr const char* SETTS_FIRST_RUN = "SETTS_FIRST_RUN";
constexpr const char* SETTS_STAMP = "SETTS_STAMP";
constexpr const char* SETTS_TYPE = "SETTS_TYPE";
constexpr const char* SETTS_ARCHIVE_RATE = "SETTS_ARCHIVE_RATE";
constexpr const char* SETTS_ARCHIVE_RATE_INDEX = "SETTS_ARCHIVE_RATE_INDEX";
constexpr const char* SETTS_ARCHIVE_INDEX = "SETTS_ARCHIVE_INDEX";
constexpr const char* SETTS_CATEGORY = "SETTS_CATEGORY";
constexpr const char* SETTS_DEVICES = "SETTS_DEVICES";
constexpr const char* SETTS_DEVICE_MONIKERS = "SETTS_DEVICE_MONIKERS";
constexpr const char* SETTS_DEVICE_STATES = "SETTS_DEVICE_STATES";
constexpr const char* SETTS_HTTP_PORT = "SETTS_HTTP_PORT";
constexpr const char* SETTS_REMOTE_ON = "SETTS_REMOTE_ON";
constexpr const char* SETTS_UPNP = "SETTS_UPNP";
constexpr const char* SETTS_VERIFIED = "SETTS_VERIFIED";
constexpr const char* SETTS_USER_ID = "SETTS_USER_ID";
constexpr const char* SETTS_CAM_ID = "SETTS_CAM_ID";
constexpr const char* SETTS_ARCHIVE = "SETTS_ARCHIVE";
constexpr const char* SETTS_SECURE = "SETTS_SECURE";
constexpr const char* SETTS_HTTP_HOST = "SETTS_HTTP_HOST";
constexpr const char* SETTS_ARCHIVE_SERVER = "SETTS_ARCHIVE_SERVER";
constexpr const char* SETTS_ARCHIVE_PORT = "SETTS_ARCHIVE_PORT";
// Start at login (an autostart entry mirrors it) and keep running in the tray.
constexpr const char* SETTS_START_AT_LOGIN = "SETTS_START_AT_LOGIN";
constexpr const char* SETTS_KEEP_IN_TRAY = "SETTS_KEEP_IN_TRAY";
// The log's level when --log-level is not given: debug, info (the default), warning or error.
constexpr const char* SETTS_LOG_LEVEL = "SETTS_LOG_LEVEL";
// The owner's pause switch (0/1), and until when it overrides the schedule
// (ISO local time; empty: no schedule to override); since when the owner's
// pause holds (ISO local time; empty while not paused by the owner).
constexpr const char* SETTS_PAUSED = "SETTS_PAUSED";
constexpr const char* SETTS_PAUSED_UNTIL = "SETTS_PAUSED_UNTIL";
constexpr const char* SETTS_PAUSED_SINCE = "SETTS_PAUSED_SINCE";
// The weekly time windows ("Mon 08:00-12:00 22:00-06:30;Tue ..."), and whether
// broadcasting and archiving keep to them.
constexpr const char* SETTS_SCHEDULE = "SETTS_SCHEDULE";
constexpr const char* SETTS_SCHEDULE_BROADCAST = "SETTS_SCHEDULE_BROADCAST";
constexpr const char* SETTS_SCHEDULE_ARCHIVE = "SETTS_SCHEDULE_ARCHIVE";
// The live stream of the station's own server: its pictures a second (at
// most 30) and how many viewers it serves at once.
constexpr const char* SETTS_STREAM_RATE = "SETTS_STREAM_RATE";
constexpr const char* SETTS_STREAM_VIEWERS = "SETTS_STREAM_VIEWERS";

// Keys of the camera-list notification payloads; never stored.
constexpr const char* SETTS_DEV_NAME = "SETTS_DEV_NAME";
constexpr const char* SETTS_DEV_MONIKER = "SETTS_DEV_MONIKER";
constexpr const char* SETTS_DEV_INDEX = "SETTS_DEV_INDEX";
// The camera's privacy masks: a QVariantList of QRectF relative to the picture.
constexpr const char* SETTS_DEV_MASKS = "SETTS_DEV_MASKS";

constexpr const char* NOTIF_VERIFIED = "NOTIF_VERIFIED";
constexpr const char* NOTIF_NOT_VERIFIED = "NOTIF_NOT_VERIFIED";
constexpr const char* NOTIF_LAUNCHED = "NOTIF_LAUNCHED";
constexpr const char* NOTIF_GOT_SERVERS = "NOTIF_GOT_SERVERS";
constexpr const char* NOTIF_HEARTBEAT = "NOTIF_HEARTBEAT";
constexpr const char* NOTIF_ARCHIVE = "NOTIF_ARCHIVE";
constexpr const char* NOTIF_CAM_ADD = "NOTIF_CAM_ADD";
constexpr const char* NOTIF_CAM_ADD2 = "NOTIF_CAM_ADD2";
constexpr const char* NOTIF_CAM_ADD3 = "NOTIF_CAM_ADD3";
constexpr const char* NOTIF_CAM_DELETE = "NOTIF_CAM_DELETE";
constexpr const char* NOTIF_CAM_EDIT = "NOTIF_CAM_EDIT";
// {SETTS_DEV_INDEX, SETTS_DEV_MASKS}: the preferences changed a camera's masks.
constexpr const char* NOTIF_CAM_MASKS = "NOTIF_CAM_MASKS";
constexpr const char* NOTIF_CAM_CLEAR = "NOTIF_CAM_CLEAR";
constexpr const char* NOTIF_REQ_IMG = "NOTIF_REQ_IMG";
constexpr const char* NOTIF_REQ_ARC_IMG = "NOTIF_REQ_ARC_IMG";
constexpr const char* NOTIF_XMPP_MSG = "NOTIF_XMPP_MSG";
constexpr const char* NOTIF_XMPP_STAT = "NOTIF_XMPP_STAT";
constexpr const char* NOTIF_HTTP_COMMANDS = "NOTIF_HTTP_COMMANDS";
constexpr const char* NOTIF_REMOTE_CHECK = "NOTIF_REMOTE_CHECK";
constexpr const char* NOTIF_REMOTE_CHECK2 = "NOTIF_REMOTE_CHECK2";
constexpr const char* NOTIF_CHANGE_SERVER_PORT = "NOTIF_CHANGE_SERVER_PORT";
// What the station's health reads beside the notifications above. Payloads are
// QVariantMaps with the keys named at each; see StationHealth.
// {"file": path, "writable": bool}: posted once the settings file is opened.
constexpr const char* NOTIF_SETTINGS_STAT = "NOTIF_SETTINGS_STAT";
// {"outcome": "done" | "notFound" | "unavailable" | "file"}: the password's source was read.
constexpr const char* NOTIF_KEYRING_STAT = "NOTIF_KEYRING_STAT";
// {"ok": bool, "error": text}: a heartbeat of the chain ended.
constexpr const char* NOTIF_HEARTBEAT_RESULT = "NOTIF_HEARTBEAT_RESULT";
// {"error": text, "answered": bool (the web host answered, but not with details)}.
constexpr const char* NOTIF_SERVERS_FAILED = "NOTIF_SERVERS_FAILED";
// "live" | "archive": the live-image or archive server took a frame.
constexpr const char* NOTIF_UPLOAD_ANSWERED = "NOTIF_UPLOAD_ANSWERED";
// {"off": why the station does not ask the router for a forward (empty: it does)},
// posted at each start of the local server.
constexpr const char* NOTIF_PORT_MAPPING_STAT = "NOTIF_PORT_MAPPING_STAT";
// {"error": text, "retrySeconds": int (0: no retry), "backingOff": bool (each
// retry waits longer), "reason": network|certificate|certificateTime|password|
// noPassword|conflict|other}: the XMPP session failed.
constexpr const char* NOTIF_XMPP_ERROR = "NOTIF_XMPP_ERROR";
// The user asks to sign in to XMPP again after another client took the address.
constexpr const char* NOTIF_XMPP_SIGN_IN_AGAIN = "NOTIF_XMPP_SIGN_IN_AGAIN";
// {"state": "opening" | "live" | "unavailable", "name": camera, "reason": text}.
// {"port": int, "error": text (empty when listening)}: the local server started or failed to.
constexpr const char* NOTIF_LOCAL_SERVER_STAT = "NOTIF_LOCAL_SERVER_STAT";

// The port mapper's events travel on the bus under these names; the shared
// mapper is the sender, so observers can filter on it.
constexpr const char* PORT_MAPPING_DID_CHANGE = "PortMapperDidChangeMappingStatus";
constexpr const char* PORT_MAPPER_DID_START_WORK = "PortMapperDidStartWork";
// Its payload is the router's external address as then known (empty: none found).
constexpr const char* PORT_MAPPER_DID_FINISH_WORK = "PortMapperDidFinishWork";
// The local server's state after its start and at each change; payload:
// whether it listens (false while its port is taken by another program).
constexpr const char* LOCAL_SERVER_DID_CHANGE_STATE = "LocalServerDidChangeState";
// The capture layer's hot-plug events.
constexpr const char* CAPTURE_DEVICE_CONNECTED = "CaptureDeviceWasConnected";
constexpr const char* CAPTURE_DEVICE_DISCONNECTED = "CaptureDeviceWasDisconnected";
// The camera's state changed (opening, live, unavailable); the object is a
// CameraStatus, posted once per change.
constexpr const char* CAMERA_STATE_DID_CHANGE = "CameraStateDidChange";
// The pause's state after each change; payload {"paused": bool, "bySchedule":
// bool, "since": QDateTime, "until": QDateTime (invalid: none)}.
constexpr const char* PAUSE_DID_CHANGE = "PauseDidChange";
// The owner flipped the pause switch (button, tray, --pause/--resume); payload:
// true to pause, false to resume.
constexpr const char* PAUSE_WAS_ASKED = "PauseWasAsked";
// The schedule's settings were saved.
constexpr const char* SCHEDULE_DID_CHANGE = "ScheduleDidChange";
// Posted when a termination signal is about to close every window, so a
// window that is closed for that reason does not act as if the user closed it.
constexpr const char* APPLICATION_WILL_QUIT = "ApplicationWillQuit";
// logind's PrepareForSleep: the machine is about to sleep, and it is back.
// Whatever may have gone stale in the sleep looks again at the wake.
constexpr const char* SYSTEM_WILL_SLEEP = "SystemWillSleep";
constexpr const char* SYSTEM_DID_WAKE = "SystemDidWake";

constexpr const char* NEW_INSTALL = "NEW_INSTALL";
constexpr const char* REMOTE_CHECK_ON = "REMOTE_CHECK_ON";
constexpr const char* REMOTE_CHECK_OFF = "REMOTE_CHECK_OFF";
constexpr const char* CAMERA_STATE = "0";
} // namespace Keys
