"""Headless Chromium for the page tests, driven over the DevTools protocol:
starts the browser on a fresh profile, opens its first tab, evaluates script,
clicks and types like a user, accepts dialogs and collects console errors."""
import asyncio
import json
import os
import shutil
import signal
import subprocess
import time
import urllib.request

import websockets

FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
]


def find_chromium():
    """The browser on PATH, or None."""
    return shutil.which("chromium")


class Browser:
    """One Chromium process in its own process group, on a profile of its own."""

    def __init__(self, executable, directory):
        profile = os.path.join(directory, "chromium-profile")
        os.makedirs(profile)
        self.port_file = os.path.join(profile, "DevToolsActivePort")
        arguments = [executable, *FLAGS, "--user-data-dir=" + profile, "--remote-debugging-port=0"]
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        arguments.append("about:blank")
        self.log = open(os.path.join(directory, "chromium.log"), "wb")
        self.process = subprocess.Popen(arguments, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)

    def debugging_port(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("chromium ended at start (status %d)" % self.process.returncode)
            try:
                with open(self.port_file, encoding="ascii") as port_file:
                    first = port_file.readline().strip()
                if first:
                    return int(first)
            except FileNotFoundError:
                pass
            time.sleep(0.1)
        raise RuntimeError("chromium opened no debugging port")

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(5)
        self.log.close()


class Page:
    """The browser's first tab."""

    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0
        self.pending = {}
        self.errors = []
        self.reader = asyncio.ensure_future(self._read())

    @classmethod
    async def open(cls, port):
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10) as reply:
            targets = json.load(reply)
        target = next(entry for entry in targets if entry["type"] == "page")
        socket = await websockets.connect(target["webSocketDebuggerUrl"], max_size=None)
        page = cls(socket)
        for domain in ("Page", "Runtime", "Log"):
            await page.call(domain + ".enable")
        return page

    async def close(self):
        self.reader.cancel()
        await self.socket.close()

    async def call(self, method, **params):
        self.next_id += 1
        identifier = self.next_id
        answer = asyncio.get_running_loop().create_future()
        self.pending[identifier] = answer
        await self.socket.send(json.dumps({"id": identifier, "method": method, "params": params}))
        message = await asyncio.wait_for(answer, 60)
        if "error" in message:
            raise RuntimeError("%s: %s" % (method, message["error"]))
        return message.get("result", {})

    async def _read(self):
        async for text in self.socket:
            message = json.loads(text)
            if "id" in message:
                answer = self.pending.pop(message["id"], None)
                if answer and not answer.done():
                    answer.set_result(message)
            else:
                self._event(message["method"], message.get("params", {}))

    def _event(self, method, params):
        if method == "Page.javascriptDialogOpening":
            # The reader must not wait here: it is what delivers the answer.
            asyncio.ensure_future(self.call("Page.handleJavaScriptDialog", accept=True))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append("exception: " + details.get("exception", {}).get("description", details["text"]))
        elif method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
            self.errors.append("console.%s: %s" % (params["type"], " ".join(
                str(argument.get("value", argument.get("description", ""))) for argument in params["args"])))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            entry = params["entry"]
            self.errors.append("%s: %s %s" % (entry["source"], entry["text"], entry.get("url", "")))

    async def evaluate(self, expression):
        result = await self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                                 returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: %s\n%s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    async def wait_for(self, expression, what, timeout=20):
        """Evaluates until the value is truthy; returns it."""
        deadline = time.monotonic() + timeout
        value = None
        while time.monotonic() < deadline:
            value = await self.evaluate(expression)
            if value:
                return value
            await asyncio.sleep(0.2)
        raise AssertionError("%s: not within %d s (last value %r)" % (what, timeout, value))

    async def navigate(self, url):
        await self.call("Page.navigate", url=url)

    async def click(self, selector):
        """A real mouse click in the middle of the element."""
        x, y = await self.evaluate("""(() => {
            const element = document.querySelector(%s);
            element.scrollIntoView({ block: "center" });
            const box = element.getBoundingClientRect();
            return [box.x + box.width / 2, box.y + box.height / 2];
        })()""" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            await self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    async def type_into(self, selector, text):
        """Replaces the field's text as typing would."""
        await self.evaluate("(() => { const field = document.querySelector(%s); field.focus(); field.select(); })()"
                            % json.dumps(selector))
        await self.call("Input.insertText", text=text)
