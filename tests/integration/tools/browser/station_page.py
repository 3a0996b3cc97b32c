#!/usr/bin/env python3
"""The station service's page in headless Chromium, against the real service
and the real station with the test camera: the card with the station's name
and heartbeat, a live picture that changes, Start and Stop seen in the frame
counter, Change settings prefilled and renaming the station, a quit over each
command road that ends the station and is shown as sent, the page greyed when
the service stops answering, and no console errors on the way.
Exits 77 (skipped) when no chromium is installed."""
import asyncio
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from processes import run_in_browser, run_page_test  # noqa: E402

CARD = "#stations .station"


def text_of(selector):
    return "(document.querySelector(%s)?.textContent ?? '')" % json.dumps(CARD + " " + selector)


def frames_shown():
    return "Number((%s).match(/^(\\d+) live frame/)?.[1] ?? -1)" % text_of(".live-caption")


# A fingerprint of the live picture as drawn, once it has loaded.
LIVE_PICTURE = """(() => {
    const image = document.querySelector("%s .live img");
    if (image.hidden || !image.complete || image.naturalWidth === 0) return "";
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 0;
    for (let i = 0; i < pixels.length; i += 7) hash = (hash * 31 + pixels[i]) | 0;
    return String(hash);
})()""" % CARD


def check(condition, what):
    if not condition:
        raise AssertionError(what)


async def wait_station_ended(station, what, timeout=30):
    for _ in range(timeout * 5):
        if station.process.poll() is not None:
            return station.process.returncode
        await asyncio.sleep(0.2)
    raise AssertionError("%s: the station still runs after %d s" % (what, timeout))


async def card_appears(page, service, station):
    await page.navigate("http://%s/" % service.host)
    await page.wait_for(text_of(".seen") + ".includes('in all')", "the station's card")
    fields = await page.wait_for(
        "(async () => { const s = (await (await fetch('/api/state')).json()).stations[0];"
        " return s.heartbeatCount > 0 && s.heartbeatFields.localport !== '0' ? s.heartbeatFields : null; })()",
        "a heartbeat with the station's local port")
    check(fields["camID"] == station.camera_id, "the heartbeat is the station's")
    await page.wait_for("%s === %s" % (text_of(".name"), json.dumps(fields["name"])), "the name on the card")
    seen = await page.evaluate(text_of(".seen"))
    check(re.search(r"last heartbeat \d+ s ago", seen), "the card says when the heartbeat came: " + seen)
    await page.wait_for(text_of(".reach") + ".includes(':%s')" % fields["localport"],
                        "the card names the probed port", timeout=30)
    archive = await page.evaluate(text_of(".archive .placeholder"))
    check(archive == "no archived frame yet", "the archive shows no broken image: " + archive)
    return fields


async def live_picture_changes(page):
    first = await page.wait_for(LIVE_PICTURE, "a live picture", timeout=30)
    await page.wait_for("(%s) !== %s && (%s) !== ''" % (LIVE_PICTURE, json.dumps(first), LIVE_PICTURE),
                        "a changed live picture", timeout=25)
    await page.wait_for(text_of(".broadcast") + " === 'broadcasting'", "the broadcasting badge")


async def clear_result(page):
    await page.evaluate("document.querySelector('%s .result').textContent = ''" % CARD)


async def result_line(page, what):
    return await page.wait_for("(() => { const t = %s; return t.startsWith('sending') ? '' : t; })()"
                               % text_of(".result"), what, timeout=30)


async def stop_and_start(page):
    # The commands go by XMPP, the page's default road.
    await page.wait_for(text_of(".xmpp") + ".includes('/')", "the station online over XMPP", timeout=30)
    await clear_result(page)
    await page.click(CARD + " button[data-command=stopbroadcasting]")
    line = await result_line(page, "the stop's outcome")
    check(line.startswith("sent:"), "the stop was sent: " + line)
    await page.wait_for(text_of(".broadcast") + ".startsWith('stopped')", "the stopped badge", timeout=20)
    stopped_at = await page.evaluate(frames_shown())
    # The page goes on looking; its own viewing must not start the station again.
    await asyncio.sleep(5)
    later = await page.evaluate(frames_shown())
    check(later == stopped_at, "no live frame arrives while stopped (%d, then %d)" % (stopped_at, later))
    badge = await page.evaluate(text_of(".broadcast"))
    check("Start broadcasting resumes" in badge, "the badge says the page stopped it: " + badge)

    await clear_result(page)
    await page.click(CARD + " button[data-command=startbroadcasting]")
    line = await result_line(page, "the start's outcome")
    check(line.startswith("sent:"), "the start was sent: " + line)
    await page.wait_for("%s > %d" % (frames_shown(), stopped_at + 3), "live frames again", timeout=20)
    await page.wait_for(text_of(".broadcast") + " === 'broadcasting'", "the broadcasting badge again")


async def change_settings(page, fields):
    form = "document.querySelector('%s form.commands').elements" % CARD
    shown = await page.evaluate("[%s.name.value, %s.list.checked, %s.thumb.checked, %s.secure.checked]"
                                % (form, form, form, form))
    expected = [fields["name"], fields["list"] == "1", fields["thumb"] == "1", fields["pass"] == "1"]
    check(shown == expected, "the settings form holds the heartbeat's values: %s, not %s" % (shown, expected))
    cameras = await page.evaluate("[...%s.index.options].map(option => option.text)" % form)
    check(cameras == ["0: " + fields["camNames"]], "the camera choice offers the station's cameras: %s" % cameras)
    await page.type_into(CARD + " input[name=name]", "Garden Cam")
    await clear_result(page)
    await page.click(CARD + " button[data-command=changesettings]")
    line = await result_line(page, "the settings' outcome")
    check(line.startswith("sent: changesettings|"), "the settings were sent: " + line)
    check(("|Garden Cam;%d;%d;%d" % tuple(int(value) for value in expected[1:])) in line,
          "the unchanged boxes went as they were: " + line)


async def quit_by(page, station, road):
    await page.click(CARD + " input[name=road][value=%s]" % road)
    await clear_result(page)
    await page.click(CARD + " button[data-command=quitthebroadcasternowplease]")
    line = await result_line(page, "the quit's outcome by " + road)
    check(line.startswith("sent: quitthebroadcasternowplease|"), "the quit by %s is shown as sent: %s" % (road, line))
    status = await wait_station_ended(station, "the quit by " + road)
    check(status == 0, "the station ended normally after the quit by %s (status %s)" % (road, status))
    return line


async def lays_out_on_a_phone(page):
    await page.call("Emulation.setDeviceMetricsOverride", width=375, height=800, deviceScaleFactor=2, mobile=True)
    width = await page.evaluate("document.documentElement.scrollWidth")
    await page.call("Emulation.clearDeviceMetricsOverride")
    check(width <= 375, "the page fits a phone's width (%d px wide)" % width)


async def scenario(page, service, station):
    fields = await card_appears(page, service, station)
    await lays_out_on_a_phone(page)
    await live_picture_changes(page)
    await stop_and_start(page)
    await change_settings(page, fields)
    await quit_by(page, station, "xmpp")
    name = station.setting("SETTS_CAM_NAME")
    check(name == "Garden Cam", "the station took the new name: %r" % name)

    # The next run announces the new name, and the station's own server takes the quit.
    # It binds a port of its choice: the service must probe that one, not the last run's.
    station.set_setting("SETTS_HTTP_PORT", "0")
    station.start()
    await page.wait_for(text_of(".name") + " === 'Garden Cam'", "the new name on the card", timeout=30)
    port = await page.wait_for(
        "(async () => { const s = (await (await fetch('/api/state')).json()).stations[0];"
        " return s.heartbeatFields.localport !== %s ? s.heartbeatFields.localport : null; })()"
        % json.dumps(fields["localport"]), "a heartbeat with the new port")
    await page.wait_for("/^direct access: reachable at .+:%s \\(tested/.test(%s)" % (port, text_of(".reach")),
                        "the new port probed and reached", timeout=30)
    await page.wait_for(text_of(".xmpp") + ".includes('/')", "the station online over XMPP again", timeout=30)
    line = await quit_by(page, station, "http")
    check("command.cgi" in line, "the quit went by the station's own server: " + line)
    check(not page.errors, "no console errors:\n" + "\n".join(page.errors))

    service.stop()
    silence = await page.wait_for("document.body.classList.contains('silent') && "
                                  "document.getElementById('silence').textContent", "the silent service shown")
    check(silence.startswith("The service has not answered since"), "the page says since when: " + silence)


async def run(directory):
    await run_in_browser(directory, scenario, 240)


def main():
    return run_page_test("station-page-", run, "the station page in headless Chromium")


if __name__ == "__main__":
    sys.exit(main())
