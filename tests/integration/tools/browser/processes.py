"""The built station service and station as the page tests run them: the
service on free loopback ports with a throwaway CA for its XMPP server and a
demo account; the station with the test camera, signed in by a settings file,
without port mapping and without a session bus (so no real keyring)."""
import asyncio
import json
import os
import re
import subprocess
import tempfile
import time
import urllib.parse
import urllib.request

READY = re.compile(r"station-service: ready web=(\d+) image=(\d+) archive=(\d+) xmpp=(\d+)")
NO_BUS = "unix:path=/nonexistent/zelvanor-test-bus"


SKIPPED = 77


def print_logs(directory, lines=40):
    """The last lines of each log in directory, for a failure's report."""
    for name in sorted(os.listdir(directory)):
        if name.endswith(".log"):
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as log:
                print("--- last lines of %s" % name)
                print("".join(log.readlines()[-lines:]))


def run_page_test(prefix, run, passed):
    """Runs the coroutine run(directory) in a throwaway directory and returns the exit
    status: SKIPPED without chromium, the logs shown when it fails."""
    from devtools import find_chromium

    if not find_chromium():
        print("SKIP: no chromium on PATH (the Debian package chromium)")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix=prefix) as directory:
        try:
            asyncio.run(run(directory))
        except Exception:
            print_logs(directory)
            raise
    print("PASS: " + passed)
    return 0


async def run_in_browser(directory, scenario, timeout, prepare=None):
    """The built service and station with a headless Chromium: prepare(station), when
    given, before the station starts; then the coroutine scenario(page, service, station)
    on a new page for at most timeout seconds; all stopped however it ends."""
    from devtools import Browser, Page, find_chromium

    binary_dir = os.environ["ZELVANOR_BINARY_DIR"]
    source_dir = os.environ["ZELVANOR_SOURCE_DIR"]
    service = StationService(binary_dir, directory)
    station = Station(binary_dir, source_dir, directory, service)
    if prepare:
        prepare(station)
    browser = Browser(find_chromium(), directory)
    page = None
    try:
        station.start()
        page = await Page.open(browser.debugging_port())
        await asyncio.wait_for(scenario(page, service, station), timeout)
    finally:
        if page:
            await page.close()
        browser.close()
        station.stop()
        service.stop()


def make_certificates(directory):
    """A CA and a certificate for "localhost" signed by it; returns (ca, cert, key)."""
    os.makedirs(directory)
    path = lambda name: os.path.join(directory, name)
    with open(path("server.ext"), "w", encoding="ascii") as extensions:
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    commands = [
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test CA",
         "-keyout", path("ca.key"), "-out", path("ca.crt")],
        ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
         "-keyout", path("server.key"), "-out", path("server.csr")],
        ["openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
         "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.crt")],
    ]
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return path("ca.crt"), path("server.crt"), path("server.key")


def stop_process(process, timeout=15):
    """SIGTERM, then SIGKILL when it does not end; returns the exit status."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)
    return process.returncode


class StationService:
    USER = "demo"
    PASSWORD = "demo123"

    def __init__(self, binary_dir, directory):
        self.ca, certificate, key = make_certificates(os.path.join(directory, "tls"))
        self.log_path = os.path.join(directory, "service.log")
        binary = os.path.join(binary_dir, "tools", "station-service", "station-service")
        arguments = [binary, "--data", os.path.join(directory, "service"), "--listen", "127.0.0.1:0",
                     "--image-port", "0", "--archive-port", "0", "--xmpp-port", "0", "--xmpp-domain", "localhost",
                     "--cert", certificate, "--key", key,
                     "--demo-account", "%s:%s" % (self.USER, self.PASSWORD)]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(arguments, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        self.web, self.image, self.archive, self.xmpp = self._ready_ports()

    def _ready_ports(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                match = READY.search(log.read())
            if match:
                return [int(port) for port in match.groups()]
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("the station service did not get ready; see " + self.log_path)

    @property
    def host(self):
        return "127.0.0.1:%d" % self.web

    def get(self, path_and_query):
        with urllib.request.urlopen("http://%s%s" % (self.host, path_and_query), timeout=10) as reply:
            return reply.read()

    def sign_in(self):
        """The demo account's (user id, folder, camera id)."""
        query = urllib.parse.urlencode({"user": self.USER, "pass": self.PASSWORD, "key": "NEW_INSTALL"})
        fields = self.get("/login.php?" + query).decode("utf-8").split(";")
        if fields[0] != "OK" or len(fields) != 4:
            raise RuntimeError("the demo account cannot sign in: %s" % fields)
        return fields[1:4]

    def state(self):
        return json.loads(self.get("/api/state"))

    def stop(self):
        stop_process(self.process)
        self.log.close()


class Station:
    """The station binary on one settings file; start() may be called again after it ended."""

    def __init__(self, binary_dir, source_dir, directory, service):
        self.binary = os.path.join(binary_dir, "zelvanor")
        self.directory = directory
        self.service = service
        self.settings = os.path.join(directory, "station.conf")
        self.runs = 0
        self.process = None
        user_id, folder, camera_id = service.sign_in()
        self.camera_id = camera_id
        subprocess.run([os.path.join(source_dir, "scripts", "station-settings"), "--out", self.settings,
                        "--service-host", service.host, "--user", service.USER, "--password", service.PASSWORD,
                        "--user-id", user_id, "--folder", folder, "--camera-id", camera_id,
                        "--test-camera", "--archive"], check=True, timeout=60)
        self.runtime = os.path.join(directory, "runtime")
        os.makedirs(self.runtime, mode=0o700)

    def start(self):
        if self.process:
            self.stop()
        self.runs += 1
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", DBUS_SESSION_BUS_ADDRESS=NO_BUS,
                           XDG_RUNTIME_DIR=self.runtime)
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
        self.log_path = os.path.join(self.directory, "station-%d.log" % self.runs)
        self.log = open(self.log_path, "wb")
        arguments = [self.binary, "--test-camera", "--no-port-mapping", "--settings", self.settings,
                     "--service-host", self.service.host, "--xmpp-port", str(self.service.xmpp),
                     "--xmpp-ca", self.service.ca, "--log-dir", os.path.join(self.directory, "logs")]
        self.process = subprocess.Popen(arguments, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env=environment)

    def setting(self, key):
        """A value of the [General] group as the settings file holds it."""
        with open(self.settings, encoding="utf-8") as settings:
            for line in settings:
                name, _, value = line.rstrip("\n").partition("=")
                if name == key:
                    return value[1:-1] if value.startswith('"') and value.endswith('"') else value
        return None

    def set_setting(self, key, value):
        """Rewrites (or adds) one [General] value while the station is not running."""
        with open(self.settings, encoding="utf-8") as settings:
            lines = settings.read().splitlines()
        entry = "%s=%s" % (key, value)
        if any(line.partition("=")[0] == key for line in lines):
            lines = [entry if line.partition("=")[0] == key else line for line in lines]
        elif "[General]" in lines:
            lines.insert(lines.index("[General]") + 1, entry)
        else:
            lines = ["[General]", entry, ""] + lines
        with open(self.settings, "w", encoding="utf-8") as settings:
            settings.write("\n".join(lines) + "\n")

    def stop(self):
        if self.process:
            stop_process(self.process)
            self.log.close()
