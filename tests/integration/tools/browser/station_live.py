#!/usr/bin/env python3
"""The station's own live page in headless Chromium, against the real station
with the test camera: "/live" shows the station's name and the "/stream"
picture, which changes as the camera's frames come, with no console errors.
Exits 77 (skipped) when no chromium is installed."""
import json
import os
import socket
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from processes import run_in_browser, run_page_test  # noqa: E402

NAME = "Pond & <Garden>"

# A fingerprint of the stream's picture as drawn now, once one has come.
LIVE_PICTURE = """(() => {
    const image = document.getElementById("live");
    if (!image || image.naturalWidth === 0) return "";
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 0;
    for (let i = 0; i < pixels.length; i += 7) hash = (hash * 31 + pixels[i]) | 0;
    return String(hash);
})()"""


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_listening(station, port, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if station.process.poll() is not None:
            raise RuntimeError("the station ended (status %d)" % station.process.returncode)
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/test.cgi" % port, timeout=5) as reply:
                if reply.read() == b"OK":
                    return
        except OSError:
            pass
        time.sleep(0.2)
    raise RuntimeError("the station's own server did not answer on port %d" % port)


async def scenario(page, port):
    await page.navigate("http://127.0.0.1:%d/live" % port)
    heading = await page.wait_for("document.querySelector('h1')?.textContent", "the page's heading")
    check(heading == NAME, "the page is headed with the station's name: %r" % heading)
    title = await page.evaluate("document.title")
    check(title == NAME, "the page is titled with the station's name: %r" % title)
    width = await page.evaluate("[document.getElementById('live').getBoundingClientRect().width,"
                                " document.documentElement.clientWidth]")
    check(width[0] == width[1], "the picture takes the page's whole width: %s" % width)
    first = await page.wait_for(LIVE_PICTURE, "a picture from the stream", timeout=30)
    await page.wait_for("(%s) !== %s && (%s) !== ''" % (LIVE_PICTURE, json.dumps(first), LIVE_PICTURE),
                        "a changed picture from the stream", timeout=30)
    check(not page.errors, "no console errors:\n" + "\n".join(page.errors))


async def run(directory):
    port = free_port()

    def prepare(station):
        station.set_setting("SETTS_HTTP_PORT", str(port))
        station.set_setting("SETTS_CAM_NAME", NAME)

    async def live(page, service, station):
        wait_listening(station, port)
        await scenario(page, port)

    # The scenario's own two minutes, after up to one for the server to answer.
    await run_in_browser(directory, live, 180, prepare)


def main():
    return run_page_test("station-live-", run, "the station's live page in headless Chromium")


if __name__ == "__main__":
    sys.exit(main())
