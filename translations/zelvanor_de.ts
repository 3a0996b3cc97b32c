<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AboutWindow</name>
    <message>
        <source>About Zelvanor</source>
        <translation>Über Zelvanor</translation>
    </message>
    <message>
        <source>Zelvanor</source>
        <translation>Zelvanor</translation>
    </message>
    <message>
        <source>Turns this computer&apos;s camera into a broadcasting webcam station: a live picture, an archive and remote control, for as long as it runs.</source>
        <translation>Macht die Kamera dieses Computers zu einer sendenden Webcam-Station: ein Live-Bild, ein Archiv und Fernsteuerung, solange sie läuft.</translation>
    </message>
    <message>
        <source>Copyright © 2026 Zelvanor. All rights reserved.</source>
        <translation>Copyright © 2026 Zelvanor. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>CamWizard</name>
    <message>
        <source>Add a Camera</source>
        <translation>Kamera hinzufügen</translation>
    </message>
    <message>
        <source>Add a camera</source>
        <translation>Eine Kamera hinzufügen</translation>
    </message>
    <message>
        <source>This assistant adds one more camera to your station.</source>
        <translation>Dieser Assistent fügt Ihrer Station eine weitere Kamera hinzu.</translation>
    </message>
    <message>
        <source>Name the camera</source>
        <translation>Die Kamera benennen</translation>
    </message>
    <message>
        <source>The name tells your visitors which camera they are watching.</source>
        <translation>Am Namen erkennen Ihre Besucher, welche Kamera sie gerade sehen.</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>Name der Kamera</translation>
    </message>
    <message>
        <source>Choose the camera</source>
        <translation>Die Kamera wählen</translation>
    </message>
    <message>
        <source>Pick the camera to add.</source>
        <translation>Wählen Sie die Kamera, die hinzukommen soll.</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Click Finish to add the camera to your camera list.</source>
        <translation>Klicken Sie auf „Fertigstellen“, um die Kamera in Ihre Kameraliste aufzunehmen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
</context>
<context>
    <name>CameraReasons</name>
    <message>
        <source>the camera did not start</source>
        <translation>die Kamera ist nicht angelaufen</translation>
    </message>
    <message>
        <source>the camera ended its stream</source>
        <translation>die Kamera hat ihren Bildstrom beendet</translation>
    </message>
    <message>
        <source>the camera was disconnected</source>
        <translation>die Kamera wurde getrennt</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>no frames for %1 s</source>
        <translation>seit %1 s keine Bilder</translation>
    </message>
    <message>
        <source>no first frame within %1 s</source>
        <translation>kein erstes Bild innerhalb von %1 s</translation>
    </message>
    <message>
        <source>no frame within %1 s of the machine waking</source>
        <translation>kein Bild innerhalb von %1 s nach dem Aufwachen des Rechners</translation>
    </message>
    <message>
        <source>The camera “%1” is not connected.</source>
        <translation>Die Kamera „%1“ ist nicht angeschlossen.</translation>
    </message>
    <message>
        <source>The camera “%1” is not open.</source>
        <translation>Die Kamera „%1“ ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>The camera “%1” delivers no picture the station can use.</source>
        <translation>Die Kamera „%1“ liefert kein Bild, das die Station verwenden kann.</translation>
    </message>
    <message>
        <source>The camera “%1” could not be opened: it offers no video source.</source>
        <translation>Die Kamera „%1“ konnte nicht geöffnet werden: Sie bietet keine Videoquelle.</translation>
    </message>
    <message>
        <source>The camera “%1” could not be opened: %2</source>
        <translation>Die Kamera „%1“ konnte nicht geöffnet werden: %2</translation>
    </message>
</context>
<context>
    <name>CaptureControl</name>
    <message>
        <source>Your saved camera has been lost - plese add your camera(s) again from the Application Preferences. Sorry for the inconvenience. Please contact </source>
        <translation>Ihre gespeicherte Kamera ist verloren gegangen – bitte fügen Sie Ihre Kamera(s) in den Einstellungen des Programms erneut hinzu. Entschuldigen Sie die Unannehmlichkeiten. Bitte wenden Sie sich an </translation>
    </message>
    <message>
        <source> if you require more assistance.</source>
        <translation>, wenn Sie weitere Hilfe benötigen.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--%1 and --%2 cannot be used together</source>
        <translation>--%1 und --%2 können nicht zusammen verwendet werden</translation>
    </message>
    <message>
        <source>--sign-in needs the account&apos;s user name</source>
        <translation>--sign-in braucht den Benutzernamen des Kontos</translation>
    </message>
    <message>
        <source>--use-camera needs a camera&apos;s name or id</source>
        <translation>--use-camera braucht den Namen oder die Kennung einer Kamera</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unerwartetes Argument: %1</translation>
    </message>
    <message>
        <source>--log-level needs one of debug, info, warning, error</source>
        <translation>--log-level braucht einen der Werte debug, info, warning, error</translation>
    </message>
    <message>
        <source>--xmpp-port needs a port number from 1 to 65535</source>
        <translation>--xmpp-port braucht eine Portnummer von 1 bis 65535</translation>
    </message>
    <message>
        <source>Usage: zelvanor [options]
Broadcast this computer&apos;s camera as a webcam station.

Signs in to a hosted webcam service, sends live frames from the chosen
cameras while viewers watch, archives a frame every few minutes, answers
the service&apos;s remote commands and runs a small web server of its own.

Options:
  --settings FILE        settings file (default %1)
  --log-dir DIR          directory of the log files (default %2)
  --service-host HOST    the service&apos;s web host, host[:port] or https://host[:port]
  --site-host HOST       the maker&apos;s web site host
  --support-email ADDR   the support e-mail address shown in messages
  --xmpp-port PORT       port of the service&apos;s XMPP server (default 5222)
  --xmpp-ca FILE         an extra CA certificate to trust for XMPP
  --test-camera          list the built-in test pattern camera
  --no-port-mapping      never ask the router to forward the local server&apos;s port
  --headless             run with no windows (chosen by itself when there is no display)
  --password-file FILE   read the account password from FILE (first line; readable by
                         its owner only) instead of the keyring; never copied elsewhere
  --log-level LEVEL      info (the default: the start, warnings and errors, such as a
                         failure&apos;s start and end), debug (every line), warning or
                         error; without it, the setting SETTS_LOG_LEVEL chooses

Set-up from a terminal (each does its job and exits):
  --sign-in USER         sign in to the service as USER (password from --password-file,
                         else asked for without echo and kept in the keyring); 0 signed
                         in, 1 refused or failed, or no keyring to keep it (then use
                         --password-file here and at every start)
  --list-cameras         print the cameras present: display name, tab, stable id, tab,
                         how it is opened (pipewire, v4l2 or built-in); 1 when none
                         is found
  --use-camera CAMERA    save CAMERA (display name or stable id) as the station&apos;s camera;
                         2 when no such camera is present
  --camera-name NAME     the camera&apos;s name in the list for --use-camera (default My Cam)
  --diagnose             check the station once (settings, keyring, service, servers, XMPP,
                         camera, local server, router, reachability, privacy) and print
                         one line per area: ok|warn|fail AREA: text; 0 when none fails,
                         else 1.
                         When a station runs on the settings file, prints that station&apos;s
                         own report (asked over its local socket) and checks nothing
                         itself. Otherwise signs in to XMPP and out, maps a port and
                         removes it; sends no heartbeat and uploads nothing; ends
                         within 45 s
  --pause                pause the station running with this settings file (desktop or
                         headless): its camera is closed, no picture leaves but one
                         saying it is paused, the heartbeat goes on; kept across a
                         restart (SETTS_PAUSED). 1 when no station is running
  --resume               end the pause of the running station: the camera opens again
                         and frames flow; 1 when no station is running
  --version              print the version and exit
  --help                 print this help and exit

Configuration values not given as options are read from the [Configuration]
group of the settings file (serviceHost, siteHost, supportEmail, xmppPort,
xmppCa, viewerUserName). Under systemd, a credential named password
($CREDENTIALS_DIRECTORY/password) is used as --password-file is.

Two preferences serve a station that runs all day: SETTS_START_AT_LOGIN=1
(saved in Preferences, which also writes the autostart entry
$XDG_CONFIG_HOME/autostart/org.zelvanor.Zelvanor.desktop) and
SETTS_KEEP_IN_TRAY=1 (closing the main window hides it where a tray exists).
SETTS_LOG_LEVEL=debug (or info, warning, error) sets the log&apos;s level as
--log-level does, when that option is not given.

The pause switch (the button beside LIVE, Ctrl+P, the tray menu, --pause and
--resume) is kept as SETTS_PAUSED. A weekly schedule, edited in Preferences,
is kept as SETTS_SCHEDULE (&quot;Mon 08:00-12:00 22:00-06:30;Sat 10:00-16:00&quot;, local
time; a window may run past midnight). SETTS_SCHEDULE_BROADCAST=1 pauses the
station outside its windows, SETTS_SCHEDULE_ARCHIVE=1 archives only inside them.
A flip of the switch overrides the schedule until its next change
(SETTS_PAUSED_UNTIL). A window starting in the hour skipped at a change to
summer time starts at its end; in the hour repeated in autumn nothing happens
twice.

The station&apos;s own web server shows the camera live: /live is a page with the
picture, /stream the picture as a multipart JPEG stream (browsers, VLC and
ffplay play it), with the same password as the current frame at &quot;/&quot;.
SETTS_STREAM_RATE sets its pictures a second (default 10, at most 30) and
SETTS_STREAM_VIEWERS how many may watch at once (default 20; the next is
told to come back later).

Exit status: 0 done (also after SIGTERM, SIGINT or SIGHUP), 1 refused or
failed, 2 bad input, 3 already running with this settings file (the running
station is asked to show its main window).
</source>
        <translation>Aufruf: zelvanor [Optionen]
Sendet die Kamera dieses Computers als Webcam-Station.

Meldet sich bei einem gehosteten Webcam-Dienst an, sendet Live-Bilder der
gewählten Kameras, solange Zuschauer zusehen, archiviert alle paar Minuten ein
Bild, beantwortet die Fernbefehle des Dienstes und betreibt einen eigenen
kleinen Webserver.

Optionen:
  --settings FILE        Einstellungsdatei (Standard %1)
  --log-dir DIR          Verzeichnis der Protokolldateien (Standard %2)
  --service-host HOST    Web-Host des Dienstes, host[:port] oder https://host[:port]
  --site-host HOST       Host der Website des Herstellers
  --support-email ADDR   die in Meldungen genannte Support-E-Mail-Adresse
  --xmpp-port PORT       Port des XMPP-Servers des Dienstes (Standard 5222)
  --xmpp-ca FILE         ein zusätzliches CA-Zertifikat, dem für XMPP vertraut wird
  --test-camera          die eingebaute Testbild-Kamera auflisten
  --no-port-mapping      den Router nie bitten, den Port des lokalen Servers
                         weiterzuleiten
  --headless             ohne Fenster laufen (von selbst gewählt, wenn es keine
                         Anzeige gibt)
  --password-file FILE   das Kontopasswort aus FILE lesen (erste Zeile; nur für
                         den Eigentümer lesbar) statt aus dem Schlüsselbund; es wird
                         nirgendwohin kopiert
  --log-level LEVEL      info (Standard: der Start, Warnungen und Fehler, etwa
                         Beginn und Ende einer Störung), debug (jede Zeile),
                         warning oder error; ohne diese Option entscheidet die
                         Einstellung SETTS_LOG_LEVEL

Einrichtung im Terminal (jede Option erledigt ihre Aufgabe und beendet sich):
  --sign-in USER         beim Dienst als USER anmelden (Passwort aus --password-file,
                         sonst ohne Echo abgefragt und im Schlüsselbund aufbewahrt);
                         0 angemeldet, 1 abgelehnt oder fehlgeschlagen oder kein
                         Schlüsselbund zum Aufbewahren (dann hier und bei jedem
                         Start --password-file verwenden)
  --list-cameras         die vorhandenen Kameras ausgeben: Anzeigename, Tabulator,
                         feste Kennung, Tabulator, wie sie geöffnet wird (pipewire,
                         v4l2 oder built-in); 1, wenn keine gefunden wird
  --use-camera CAMERA    CAMERA (Anzeigename oder feste Kennung) als Kamera der
                         Station speichern; 2, wenn keine solche Kamera vorhanden ist
  --camera-name NAME     der Name der Kamera in der Liste für --use-camera
                         (Standard My Cam)
  --diagnose             die Station einmal prüfen (Einstellungen, Schlüsselbund,
                         Dienst, Server, XMPP, Kamera, lokaler Server, Router,
                         Erreichbarkeit, Privatsphäre) und je Bereich eine Zeile
                         ausgeben: ok|warn|fail BEREICH: Text; 0, wenn nichts
                         fehlschlägt, sonst 1.
                         Läuft eine Station mit der Einstellungsdatei, wird deren
                         eigener Bericht ausgegeben (über ihren lokalen Socket
                         erfragt) und selbst nichts geprüft. Andernfalls wird bei
                         XMPP an- und abgemeldet, ein Port weitergeleitet und
                         wieder entfernt; es wird kein Heartbeat gesendet und
                         nichts hochgeladen; endet innerhalb von 45 s
  --pause                die Station anhalten, die mit dieser Einstellungsdatei
                         läuft (mit Desktop oder headless): ihre Kamera wird
                         geschlossen, kein Bild verlässt sie außer einem, das die
                         Pause anzeigt, der Heartbeat läuft weiter; bleibt über
                         einen Neustart erhalten (SETTS_PAUSED). 1, wenn keine
                         Station läuft
  --resume               die Pause der laufenden Station beenden: die Kamera wird
                         wieder geöffnet und Bilder werden gesendet; 1, wenn keine
                         Station läuft
  --version              die Version ausgeben und beenden
  --help                 diese Hilfe ausgeben und beenden

Konfigurationswerte, die nicht als Optionen angegeben sind, werden aus der Gruppe
[Configuration] der Einstellungsdatei gelesen (serviceHost, siteHost,
supportEmail, xmppPort, xmppCa, viewerUserName). Unter systemd wird ein
Credential namens password ($CREDENTIALS_DIRECTORY/password) wie
--password-file verwendet.

Zwei Einstellungen dienen einer Station, die den ganzen Tag läuft:
SETTS_START_AT_LOGIN=1 (in den Einstellungen gespeichert, die auch den
Autostart-Eintrag $XDG_CONFIG_HOME/autostart/org.zelvanor.Zelvanor.desktop
schreiben) und SETTS_KEEP_IN_TRAY=1 (das Schließen des Hauptfensters blendet es
in den Infobereich aus, wo es einen gibt).
SETTS_LOG_LEVEL=debug (oder info, warning, error) legt die Stufe des Protokolls
wie --log-level fest, wenn diese Option nicht angegeben ist.

Der Pausenschalter (die Schaltfläche neben LIVE, Strg+P, das Menü im
Infobereich, --pause und --resume) wird als SETTS_PAUSED gespeichert. Ein
Wochenplan, der in den Einstellungen bearbeitet wird, wird als SETTS_SCHEDULE
gespeichert (&quot;Mon 08:00-12:00 22:00-06:30;Sat 10:00-16:00&quot;, Ortszeit; ein
Zeitfenster darf über Mitternacht reichen). SETTS_SCHEDULE_BROADCAST=1 hält die
Station außerhalb ihrer Zeitfenster an, SETTS_SCHEDULE_ARCHIVE=1 archiviert nur
innerhalb davon. Ein Umlegen des Schalters hat bis zum nächsten Wechsel des
Plans Vorrang vor ihm (SETTS_PAUSED_UNTIL). Ein Zeitfenster, das in der Stunde
beginnt, die bei der Umstellung auf Sommerzeit entfällt, beginnt an deren Ende;
in der Stunde, die sich im Herbst wiederholt, geschieht nichts doppelt.

Der eigene Webserver der Station zeigt die Kamera live: /live ist eine Seite
mit dem Bild, /stream das Bild als Multipart-JPEG-Stream (Browser, VLC und
ffplay spielen ihn ab), mit demselben Passwort wie das aktuelle Bild unter &quot;/&quot;.
SETTS_STREAM_RATE legt seine Bilder pro Sekunde fest (Standard 10, höchstens
30), SETTS_STREAM_VIEWERS, wie viele gleichzeitig zusehen dürfen (Standard 20;
dem Nächsten wird gesagt, er möge später wiederkommen).

Rückgabewert: 0 erledigt (auch nach SIGTERM, SIGINT oder SIGHUP), 1 abgelehnt
oder fehlgeschlagen, 2 ungültige Eingabe, 3 läuft bereits mit dieser
Einstellungsdatei (die laufende Station wird gebeten, ihr Hauptfenster zu zeigen).
</translation>
    </message>
</context>
<context>
    <name>CommandProtocol</name>
    <message>
        <source>Your broadcaster is being shut down. Please contact support - </source>
        <translation>Ihre Station wird beendet. Bitte wenden Sie sich an den Support: </translation>
    </message>
</context>
<context>
    <name>DeviceWizard</name>
    <message>
        <source>%1 (already added)</source>
        <translation>%1 (bereits hinzugefügt)</translation>
    </message>
</context>
<context>
    <name>Diagnose</name>
    <message>
        <source>not checked: %1</source>
        <translation>nicht geprüft: %1</translation>
    </message>
    <message>
        <source>no server details</source>
        <translation>keine Serverangaben</translation>
    </message>
    <message>
        <source>no camera is saved: choose one in the preferences or with --use-camera</source>
        <translation>keine Kamera gespeichert: wählen Sie eine in den Einstellungen oder mit --use-camera</translation>
    </message>
    <message>
        <source>the local server is not listening</source>
        <translation>der lokale Server nimmt keine Verbindungen an</translation>
    </message>
    <message>
        <source>no port was forwarded</source>
        <translation>kein Port wurde weitergeleitet</translation>
    </message>
    <message>
        <source>UPnP is off in Direct Access</source>
        <translation>UPnP ist im Direktzugriff ausgeschaltet</translation>
    </message>
    <message>
        <source>%1 (no answer within %2 s)</source>
        <translation>%1 (keine Antwort innerhalb von %2 s)</translation>
    </message>
    <message>
        <source>no first frame within %1 s</source>
        <translation>kein erstes Bild innerhalb von %1 s</translation>
    </message>
</context>
<context>
    <name>DiagnoseCommand</name>
    <message>
        <source>the station running with this settings file (pid %1) gave no health report: %2</source>
        <translation>die mit dieser Einstellungsdatei laufende Station (PID %1) lieferte keinen Zustandsbericht: %2</translation>
    </message>
    <message>
        <source>its answer is not a report</source>
        <translation>ihre Antwort ist kein Bericht</translation>
    </message>
    <message>
        <source>the report of the station running with this settings file (pid %1)</source>
        <translation>der Bericht der mit dieser Einstellungsdatei laufenden Station (PID %1)</translation>
    </message>
    <message>
        <source>the pause switch is on</source>
        <translation>der Pausenschalter ist ein</translation>
    </message>
    <message>
        <source>the pause switch is off</source>
        <translation>der Pausenschalter ist aus</translation>
    </message>
</context>
<context>
    <name>GetServers</name>
    <message>
        <source>Get Server Error</source>
        <translation>Fehler beim Abrufen der Server</translation>
    </message>
    <message>
        <source>Unable to retrieve server details from Quorrin. Please contact support - </source>
        <translation>Die Serverangaben konnten nicht von Quorrin abgerufen werden. Bitte wenden Sie sich an den Support: </translation>
    </message>
</context>
<context>
    <name>HealthRows</name>
    <message>
        <source>settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>keyring</source>
        <translation>Schlüsselbund</translation>
    </message>
    <message>
        <source>service</source>
        <translation>Dienst</translation>
    </message>
    <message>
        <source>servers</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>xmpp</source>
        <translation>XMPP</translation>
    </message>
    <message>
        <source>camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>local-server</source>
        <translation>lokaler Server</translation>
    </message>
    <message>
        <source>router</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>reachability</source>
        <translation>Erreichbarkeit</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>in Ordnung</translation>
    </message>
    <message>
        <source>warn</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>privacy</source>
        <translation>Privatsphäre</translation>
    </message>
</context>
<context>
    <name>HealthRules</name>
    <message>
        <source>the router&apos;s own Internet address %1 is shared by the provider (carrier-grade NAT); viewers on the Internet cannot reach this computer directly</source>
        <translation>die eigene Internetadresse %1 des Routers teilt sich der Anbieter mit anderen (Carrier-Grade-NAT); Zuschauer im Internet können diesen Computer nicht direkt erreichen</translation>
    </message>
    <message>
        <source>the router&apos;s own Internet address %1 is a private address, so a second router stands in front of it; viewers on the Internet cannot reach this computer directly</source>
        <translation>die eigene Internetadresse %1 des Routers ist eine private Adresse, also steht ein zweiter Router davor; Zuschauer im Internet können diesen Computer nicht direkt erreichen</translation>
    </message>
    <message>
        <source>not signed in: sign in from the sign-in window or with --sign-in USER</source>
        <translation>nicht angemeldet: melden Sie sich im Anmeldefenster oder mit --sign-in USER an</translation>
    </message>
    <message>
        <source>the web host did not take the heartbeat of %1 (%2)</source>
        <translation>der Web-Host hat den Heartbeat von %1 nicht angenommen (%2)</translation>
    </message>
    <message>
        <source>the web host does not answer (%1)</source>
        <translation>der Web-Host antwortet nicht (%1)</translation>
    </message>
    <message>
        <source>account verified; last heartbeat at %1</source>
        <translation>Konto bestätigt; letzter Heartbeat um %1</translation>
    </message>
    <message>
        <source>account verified; the %1 server took a frame at %2</source>
        <translation>Konto bestätigt; der %1-Server hat um %2 ein Bild angenommen</translation>
    </message>
    <message>
        <source>live-image</source>
        <translation>Live-Bild</translation>
    </message>
    <message>
        <source>account verified; the web host answers</source>
        <translation>Konto bestätigt; der Web-Host antwortet</translation>
    </message>
    <message>
        <source>account verified</source>
        <translation>Konto bestätigt</translation>
    </message>
    <message>
        <source>not checked: port mapping is off (%1)</source>
        <translation>nicht geprüft: die Portweiterleitung ist aus (%1)</translation>
    </message>
    <message>
        <source>looking for the router</source>
        <translation>Router wird gesucht</translation>
    </message>
    <message>
        <source> at %1</source>
        <translation> unter %1</translation>
    </message>
    <message>
        <source>port %1 forwarded as external port %2%3</source>
        <translation>Port %1 als externer Port %2%3 weitergeleitet</translation>
    </message>
    <message>
        <source>port %1 is not forwarded: no router answered UPnP or NAT-PMP; forward it by hand or turn on UPnP in the router</source>
        <translation>Port %1 ist nicht weitergeleitet: kein Router hat auf UPnP oder NAT-PMP geantwortet; leiten Sie ihn von Hand weiter oder schalten Sie UPnP im Router ein</translation>
    </message>
    <message>
        <source>port %1 is not forwarded: the router%2 refused the forward; forward it by hand</source>
        <translation>Port %1 ist nicht weitergeleitet: der Router%2 hat die Weiterleitung abgelehnt; leiten Sie ihn von Hand weiter</translation>
    </message>
    <message>
        <source>asking the router to forward port %1</source>
        <translation>Router wird gebeten, Port %1 weiterzuleiten</translation>
    </message>
    <message>
        <source>%1 is readable and writable</source>
        <translation>%1 ist lesbar und beschreibbar</translation>
    </message>
    <message>
        <source>%1 could not be used and was moved to %2; the station started on the defaults</source>
        <translation>%1 war nicht verwendbar und wurde nach %2 verschoben; die Station ist mit den Standardwerten gestartet</translation>
    </message>
    <message>
        <source>%1 cannot be written: check its permissions and the disk</source>
        <translation>%1 kann nicht geschrieben werden: prüfen Sie die Zugriffsrechte und den Datenträger</translation>
    </message>
    <message>
        <source>%1 cannot be written (%2): check its permissions and the disk</source>
        <translation>%1 kann nicht geschrieben werden (%2): prüfen Sie die Zugriffsrechte und den Datenträger</translation>
    </message>
    <message>
        <source>; unsaved changes are tried again every %1 s</source>
        <translation>; ungespeicherte Änderungen werden alle %1 s erneut versucht</translation>
    </message>
    <message>
        <source>; an unusable file was moved to %1</source>
        <translation>; eine unbrauchbare Datei wurde nach %1 verschoben</translation>
    </message>
    <message>
        <source>the account password is in the keyring</source>
        <translation>das Kontopasswort liegt im Schlüsselbund</translation>
    </message>
    <message>
        <source>the account password comes from a password file</source>
        <translation>das Kontopasswort kommt aus einer Passwortdatei</translation>
    </message>
    <message>
        <source>no account password is saved: sign in again</source>
        <translation>kein Kontopasswort gespeichert: melden Sie sich erneut an</translation>
    </message>
    <message>
        <source>the keyring cannot be reached: start the desktop&apos;s keyring, or use --password-file</source>
        <translation>der Schlüsselbund ist nicht erreichbar: starten Sie den Schlüsselbund der Arbeitsumgebung oder verwenden Sie --password-file</translation>
    </message>
    <message>
        <source>no server details from the web host (%1)</source>
        <translation>keine Serverangaben vom Web-Host (%1)</translation>
    </message>
    <message>
        <source>; the computer&apos;s clock may be wrong</source>
        <translation>; die Uhr des Computers geht möglicherweise falsch</translation>
    </message>
    <message>
        <source>; trying again in %1 s</source>
        <translation>; neuer Versuch in %1 s</translation>
    </message>
    <message>
        <source>; retrying every %1 s</source>
        <translation>; neuer Versuch alle %1 s</translation>
    </message>
    <message>
        <source>the camera</source>
        <translation>die Kamera</translation>
    </message>
    <message>
        <source>%1 is delivering frames</source>
        <translation>%1 liefert Bilder</translation>
    </message>
    <message>
        <source>no camera is chosen: choose one in the preferences</source>
        <translation>keine Kamera gewählt: wählen Sie eine in den Einstellungen</translation>
    </message>
    <message>
        <source>%1 is open; waiting for its first frame</source>
        <translation>%1 ist geöffnet; das erste Bild wird erwartet</translation>
    </message>
    <message>
        <source>%1 is unavailable (%2)</source>
        <translation>%1 ist nicht verfügbar (%2)</translation>
    </message>
    <message>
        <source>listening on port %1</source>
        <translation>nimmt Verbindungen an Port %1 an</translation>
    </message>
    <message>
        <source>cannot listen on port %1 (%2): choose another port in Direct Access</source>
        <translation>kann an Port %1 keine Verbindungen annehmen (%2): wählen Sie im Direktzugriff einen anderen Port</translation>
    </message>
    <message>
        <source>port %1</source>
        <translation>Port %1</translation>
    </message>
    <message>
        <source>the local server</source>
        <translation>den lokalen Server</translation>
    </message>
    <message>
        <source>the service reached %1 from the Internet</source>
        <translation>der Dienst hat %1 aus dem Internet erreicht</translation>
    </message>
    <message>
        <source>the service could not reach %1 from the Internet</source>
        <translation>der Dienst konnte %1 aus dem Internet nicht erreichen</translation>
    </message>
    <message>
        <source>%1 at %2, before the service failed</source>
        <translation>%1 um %2, bevor der Dienst ausfiel</translation>
    </message>
    <message>
        <source>another client signed in with this camera&apos;s address at %1; this station stays signed out until you choose Sign in again or restart it</source>
        <translation>ein anderer Client hat sich um %1 mit der Adresse dieser Kamera angemeldet; diese Station bleibt abgemeldet, bis Sie „Erneut anmelden“ wählen oder sie neu starten</translation>
    </message>
    <message>
        <source>not paused</source>
        <translation>nicht angehalten</translation>
    </message>
    <message>
        <source>paused since %1</source>
        <translation>angehalten seit %1</translation>
    </message>
    <message>
        <source>paused by the schedule, which has no broadcast time</source>
        <translation>vom Zeitplan angehalten, der keine Sendezeit enthält</translation>
    </message>
    <message>
        <source>paused by the schedule until %1</source>
        <translation>vom Zeitplan angehalten bis %1</translation>
    </message>
    <message>
        <source>%1 is delivering frames through PipeWire</source>
        <translation>%1 liefert Bilder über PipeWire</translation>
    </message>
    <message>
        <source>%1 is delivering frames through V4L2</source>
        <translation>%1 liefert Bilder über V4L2</translation>
    </message>
    <message>
        <source>%1 is delivering frames through %2</source>
        <translation>%1 liefert Bilder über %2</translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <source>Sign In</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Sign in to your webcam account</source>
        <translation>Bei Ihrem Webcam-Konto anmelden</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Forgotten your password?</source>
        <translation>Passwort vergessen?</translation>
    </message>
    <message>
        <source>Register a New Account</source>
        <translation>Neues Konto registrieren</translation>
    </message>
    <message>
        <source>Register a new webcam account</source>
        <translation>Ein neues Webcam-Konto registrieren</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>I accept the terms and conditions</source>
        <translation>Ich akzeptiere die Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>Read the terms and conditions</source>
        <translation>Nutzungsbedingungen lesen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Registrieren</translation>
    </message>
</context>
<context>
    <name>LoginController</name>
    <message>
        <source>Login/Registration Error</source>
        <translation>Fehler bei Anmeldung oder Registrierung</translation>
    </message>
    <message>
        <source>Login Error</source>
        <translation>Anmeldefehler</translation>
    </message>
    <message>
        <source>Please enter a username and/or password to login.</source>
        <translation>Bitte geben Sie zum Anmelden einen Benutzernamen und ein Passwort ein.</translation>
    </message>
    <message>
        <source>Registration failed: %1</source>
        <translation>Registrierung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Login Success</source>
        <translation>Anmeldung erfolgreich</translation>
    </message>
    <message>
        <source>You have successfully signed in.</source>
        <translation>Sie haben sich erfolgreich angemeldet.</translation>
    </message>
    <message>
        <source>Registration Error</source>
        <translation>Registrierungsfehler</translation>
    </message>
    <message>
        <source>You must accept the terms and conditions.</source>
        <translation>Sie müssen die Nutzungsbedingungen akzeptieren.</translation>
    </message>
    <message>
        <source>Your username has an illegal character. Please remove any spaces or punctuation etc.</source>
        <translation>Ihr Benutzername enthält ein unzulässiges Zeichen. Bitte entfernen Sie Leerzeichen, Satzzeichen und Ähnliches.</translation>
    </message>
    <message>
        <source>Your password has an illegal character. Please remove any spaces or punctuation etc.</source>
        <translation>Ihr Passwort enthält ein unzulässiges Zeichen. Bitte entfernen Sie Leerzeichen, Satzzeichen und Ähnliches.</translation>
    </message>
    <message>
        <source>Registration Success</source>
        <translation>Registrierung erfolgreich</translation>
    </message>
    <message>
        <source>Congratulations you have successfully registered.</source>
        <translation>Herzlichen Glückwunsch, Sie haben sich erfolgreich registriert.</translation>
    </message>
</context>
<context>
    <name>MainController</name>
    <message>
        <source>Login Error</source>
        <translation>Anmeldefehler</translation>
    </message>
    <message>
        <source>You cancelled or failed to login. You need to login to run the app. The app will now close.</source>
        <translation>Sie haben die Anmeldung abgebrochen oder sie ist fehlgeschlagen. Ohne Anmeldung kann das Programm nicht laufen. Das Programm wird jetzt beendet.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Zelvanor</source>
        <translation>Zelvanor</translation>
    </message>
    <message>
        <source>My Webcam</source>
        <translation>Meine Webcam</translation>
    </message>
    <message>
        <source>The name viewers see for this camera station</source>
        <translation>Der Name, unter dem Zuschauer diese Kamerastation sehen</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>The camera that is broadcast</source>
        <translation>Die Kamera, die gesendet wird</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Lit while the station is connected to the service&apos;s messaging server</source>
        <translation>Leuchtet, solange die Station mit dem Nachrichtenserver des Dienstes verbunden ist</translation>
    </message>
    <message>
        <source>Direct access</source>
        <translation>Direktzugriff</translation>
    </message>
    <message>
        <source>Lit when viewers can reach this computer&apos;s own web server from the Internet</source>
        <translation>Leuchtet, wenn Zuschauer den eigenen Webserver dieses Computers aus dem Internet erreichen</translation>
    </message>
    <message>
        <source>LIVE</source>
        <translation>LIVE</translation>
    </message>
    <message>
        <source>Lit while live pictures are going up to the service</source>
        <translation>Leuchtet, solange Live-Bilder zum Dienst hochgeladen werden</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Show or hide the status panel</source>
        <translation>Die Statusübersicht zeigen oder ausblenden</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
</context>
<context>
    <name>MaskEditor</name>
    <message>
        <source>Masked areas</source>
        <translation>Verdeckte Bereiche</translation>
    </message>
    <message>
        <source>Drag over the picture to hide an area; select one and press Delete to remove it</source>
        <translation>Über das Bild ziehen, um einen Bereich zu verdecken; einen Bereich auswählen und Entf drücken, um ihn zu entfernen</translation>
    </message>
    <message>
        <source>No picture from the camera yet</source>
        <translation>Noch kein Bild von der Kamera</translation>
    </message>
    <message>
        <source>Insert adds a masked area, Page Up and Page Down select one, the arrow keys move it, Shift with the arrow keys resizes it, Delete removes it</source>
        <translation>Einfg fügt einen verdeckten Bereich hinzu, Bild auf und Bild ab wählen einen aus, die Pfeiltasten verschieben ihn, Umschalt mit den Pfeiltasten ändert seine Größe, Entf entfernt ihn</translation>
    </message>
</context>
<context>
    <name>NATController</name>
    <message>
        <source>Direct access available</source>
        <translation>Direktzugriff verfügbar</translation>
    </message>
    <message>
        <source>Direct access unavailable</source>
        <translation>Direktzugriff nicht verfügbar</translation>
    </message>
    <message>
        <source>Invalid port</source>
        <translation>Ungültiger Port</translation>
    </message>
    <message>
        <source>The port must be a whole number from 0 to 65535 (0 lets the system choose a free port).</source>
        <translation>Der Port muss eine ganze Zahl von 0 bis 65535 sein (bei 0 wählt das System einen freien Port).</translation>
    </message>
</context>
<context>
    <name>NATWindow</name>
    <message>
        <source>Direct Access</source>
        <translation>Direktzugriff</translation>
    </message>
    <message>
        <source>Direct access unavailable</source>
        <translation>Direktzugriff nicht verfügbar</translation>
    </message>
    <message>
        <source>Web server port (0: any free port)</source>
        <translation>Port des Webservers (0: ein beliebiger freier Port)</translation>
    </message>
    <message>
        <source>Ask the router to forward the port (UPnP / NAT-PMP)</source>
        <translation>Den Router bitten, den Port weiterzuleiten (UPnP / NAT-PMP)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Live stream: pictures a second</source>
        <translation>Livestream: Bilder pro Sekunde</translation>
    </message>
    <message>
        <source>Live stream pictures a second</source>
        <translation>Livestream-Bilder pro Sekunde</translation>
    </message>
    <message>
        <source>Live stream: viewers at most (0: none)</source>
        <translation>Livestream: höchstens Zuschauer (0: keine)</translation>
    </message>
    <message>
        <source>Live stream viewers at most</source>
        <translation>Livestream-Zuschauer höchstens</translation>
    </message>
</context>
<context>
    <name>OutageNotices</name>
    <message>
        <source>Zelvanor is back online</source>
        <translation>Zelvanor ist wieder online</translation>
    </message>
    <message>
        <source>Viewers can see the station again.</source>
        <translation>Zuschauer können die Station wieder sehen.</translation>
    </message>
    <message>
        <source>Zelvanor is offline</source>
        <translation>Zelvanor ist offline</translation>
    </message>
    <message>
        <source>The station has been offline for more than a minute; viewers cannot see it.</source>
        <translation>Die Station ist seit über einer Minute offline; Zuschauer können sie nicht sehen.</translation>
    </message>
    <message>
        <source>The camera is unavailable</source>
        <translation>Die Kamera ist nicht verfügbar</translation>
    </message>
    <message>
        <source>Zelvanor lost its camera; it broadcasts again when the camera is back.</source>
        <translation>Zelvanor hat seine Kamera verloren; es sendet wieder, sobald die Kamera zurück ist.</translation>
    </message>
    <message>
        <source>The camera is back</source>
        <translation>Die Kamera ist zurück</translation>
    </message>
    <message>
        <source>Zelvanor broadcasts from the camera again.</source>
        <translation>Zelvanor sendet wieder von der Kamera.</translation>
    </message>
</context>
<context>
    <name>PasswordFile</name>
    <message>
        <source>%1: no such file</source>
        <translation>%1: keine solche Datei</translation>
    </message>
    <message>
        <source>%1: group or others may read it; make it readable by its owner only (chmod 600)</source>
        <translation>%1: Gruppe oder andere dürfen sie lesen; machen Sie sie nur für den Eigentümer lesbar (chmod 600)</translation>
    </message>
    <message>
        <source>%1: the first line is empty</source>
        <translation>%1: die erste Zeile ist leer</translation>
    </message>
</context>
<context>
    <name>PauseCommand</name>
    <message>
        <source>no station is running with the settings file %1: nothing to pause</source>
        <translation>mit der Einstellungsdatei %1 läuft keine Station: nichts anzuhalten</translation>
    </message>
    <message>
        <source>no station is running with the settings file %1: nothing to resume</source>
        <translation>mit der Einstellungsdatei %1 läuft keine Station: nichts fortzusetzen</translation>
    </message>
    <message>
        <source>the station running with this settings file did not pause: %1</source>
        <translation>die Station, die mit dieser Einstellungsdatei läuft, hat nicht angehalten: %1</translation>
    </message>
    <message>
        <source>the station running with this settings file did not resume: %1</source>
        <translation>die Station, die mit dieser Einstellungsdatei läuft, hat nicht fortgesetzt: %1</translation>
    </message>
</context>
<context>
    <name>PauseControl</name>
    <message>
        <source>&amp;Resume Broadcasting</source>
        <translation>Senden &amp;fortsetzen</translation>
    </message>
    <message>
        <source>&amp;Pause Broadcasting</source>
        <translation>Senden &amp;anhalten</translation>
    </message>
    <message>
        <source>The camera is closed and no picture leaves; click to broadcast again</source>
        <translation>Die Kamera ist geschlossen und kein Bild wird gesendet; klicken, um wieder zu senden</translation>
    </message>
    <message>
        <source>Close the camera and let no picture leave until resumed</source>
        <translation>Die Kamera schließen und bis zum Fortsetzen kein Bild senden</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume broadcasting</source>
        <translation>Senden fortsetzen</translation>
    </message>
    <message>
        <source>Pause broadcasting</source>
        <translation>Senden anhalten</translation>
    </message>
</context>
<context>
    <name>PausedPicture</name>
    <message>
        <source>Paused by its owner</source>
        <translation>Vom Besitzer angehalten</translation>
    </message>
</context>
<context>
    <name>PreferencesController</name>
    <message>
        <source>New name for the camera</source>
        <translation>Neuer Name für die Kamera</translation>
    </message>
    <message>
        <source>New visitor password</source>
        <translation>Neues Besucherpasswort</translation>
    </message>
    <message>
        <source>People</source>
        <translation>Menschen</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Zuhause</translation>
    </message>
    <message>
        <source>Outdoors</source>
        <translation>Draußen</translation>
    </message>
    <message>
        <source>Nature &amp; Wildlife</source>
        <translation>Natur &amp; Tierwelt</translation>
    </message>
    <message>
        <source>Weather</source>
        <translation>Wetter</translation>
    </message>
    <message>
        <source>Traffic</source>
        <translation>Verkehr</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>Geschäft</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Veranstaltungen</translation>
    </message>
    <message>
        <source>Pets</source>
        <translation>Haustiere</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>Start at login could not be changed</source>
        <translation>Der Start bei der Anmeldung konnte nicht geändert werden</translation>
    </message>
    <message>
        <source>Archive is on</source>
        <translation>Archiv ist an</translation>
    </message>
    <message>
        <source>Archive is off</source>
        <translation>Archiv ist aus</translation>
    </message>
    <message>
        <source>You have %1 image(s) archived (limit 288)</source>
        <translation>Sie haben %1 Bild(er) archiviert (Obergrenze 288)</translation>
    </message>
    <message>
        <source>Delete the camera &quot;%1&quot;?</source>
        <translation>Die Kamera „%1“ löschen?</translation>
    </message>
    <message>
        <source>It leaves the camera list; add it again with the add-camera assistant.</source>
        <translation>Sie verschwindet aus der Kameraliste; mit dem Assistenten zum Hinzufügen von Kameras können Sie sie wieder aufnehmen.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Password Admin</source>
        <translation>Passwortverwaltung</translation>
    </message>
    <message>
        <source>Your password is - %1</source>
        <translation>Ihr Passwort lautet: %1</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>Zeitplan</translation>
    </message>
    <message>
        <source>Masked areas of &quot;%1&quot;: never shown to anyone</source>
        <translation>Verdeckte Bereiche von „%1“: werden niemandem gezeigt</translation>
    </message>
    <message>
        <source>Masked areas: add a camera first</source>
        <translation>Verdeckte Bereiche: fügen Sie zuerst eine Kamera hinzu</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Broadcaster</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>Cameras</source>
        <translation>Kameras</translation>
    </message>
    <message>
        <source>Broadcast name</source>
        <translation>Sendename</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Show my camera in the live list</source>
        <translation>Meine Kamera in der Live-Liste zeigen</translation>
    </message>
    <message>
        <source>Show a live thumbnail</source>
        <translation>Ein Live-Vorschaubild zeigen</translation>
    </message>
    <message>
        <source>Viewers need my password</source>
        <translation>Zuschauer brauchen mein Passwort</translation>
    </message>
    <message>
        <source>Stamp the date and time on frames</source>
        <translation>Datum und Uhrzeit in die Bilder einblenden</translation>
    </message>
    <message>
        <source>Start Zelvanor when I log in</source>
        <translation>Zelvanor bei meiner Anmeldung starten</translation>
    </message>
    <message>
        <source>Keep running in the tray when the window is closed</source>
        <translation>Im Infobereich weiterlaufen, wenn das Fenster geschlossen ist</translation>
    </message>
    <message>
        <source>Set password…</source>
        <translation>Passwort festlegen…</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Passwort zeigen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Switch the archive on or off</source>
        <translation>Das Archiv ein- oder ausschalten</translation>
    </message>
    <message>
        <source>Archive on or off</source>
        <translation>Archiv ein oder aus</translation>
    </message>
    <message>
        <source>Archive is off</source>
        <translation>Archiv ist aus</translation>
    </message>
    <message>
        <source>Archive statistics are not available yet.</source>
        <translation>Die Archivstatistik ist noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Archive a frame every</source>
        <translation>Archivbild alle</translation>
    </message>
    <message>
        <source>Clean archive</source>
        <translation>Archiv leeren</translation>
    </message>
    <message>
        <source>Manage archive…</source>
        <translation>Archiv verwalten…</translation>
    </message>
    <message>
        <source>Add…</source>
        <translation>Hinzufügen…</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Umbenennen…</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Masked areas</source>
        <translation>Verdeckte Bereiche</translation>
    </message>
    <message>
        <source>Drag over the picture to hide an area.</source>
        <translation>Über das Bild ziehen, um einen Bereich zu verdecken.</translation>
    </message>
    <message>
        <source>Remove mask</source>
        <translation>Bereich entfernen</translation>
    </message>
    <message>
        <source>Add mask</source>
        <translation>Bereich hinzufügen</translation>
    </message>
    <message>
        <source>Hide the middle of the picture; move and resize it with the arrow keys and Shift</source>
        <translation>Die Bildmitte verdecken; mit den Pfeiltasten und Umschalt verschieben und in der Größe ändern</translation>
    </message>
</context>
<context>
    <name>PreviewView</name>
    <message>
        <source>No camera
Add one in the preferences</source>
        <translation>Keine Kamera
Fügen Sie in den Einstellungen eine hinzu</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Service: %1
Web site: %2
Support: %3</source>
        <translation>Dienst: %1
Website: %2
Support: %3</translation>
    </message>
    <message>
        <source>&amp;Station</source>
        <translation>&amp;Station</translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;Direct Access…</source>
        <translation>&amp;Direktzugriff…</translation>
    </message>
    <message>
        <source>Sign &amp;In…</source>
        <translation>&amp;Anmelden…</translation>
    </message>
    <message>
        <source>S&amp;tatus</source>
        <translation>S&amp;tatus</translation>
    </message>
    <message>
        <source>&amp;Messenger Status</source>
        <translation>&amp;Messenger-Status</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Support Page</source>
        <translation>&amp;Support-Seite</translation>
    </message>
    <message>
        <source>&amp;About Zelvanor</source>
        <translation>Ü&amp;ber Zelvanor</translation>
    </message>
    <message>
        <source>You are successfully connected to our Instant Message Service.</source>
        <translation>Sie sind erfolgreich mit unserem Instant-Messaging-Dienst verbunden.</translation>
    </message>
    <message>
        <source>You are not connected to our Instant Message Service. Contact %1 for more information.</source>
        <translation>Sie sind nicht mit unserem Instant-Messaging-Dienst verbunden. Wenden Sie sich für weitere Informationen an %1.</translation>
    </message>
    <message>
        <source>Instant Messenger Status</source>
        <translation>Instant-Messenger-Status</translation>
    </message>
    <message>
        <source>Nothing could open the log folder. It is %1</source>
        <translation>Der Protokollordner ließ sich mit keinem Programm öffnen. Er liegt unter %1</translation>
    </message>
    <message>
        <source>Another client signed in with this camera&apos;s address, so this station signed out. Sign in again? The other client is then signed out.</source>
        <translation>Ein anderer Client hat sich mit der Adresse dieser Kamera angemeldet, deshalb hat sich diese Station abgemeldet. Erneut anmelden? Der andere Client wird dann abgemeldet.</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>Erneut anmelden</translation>
    </message>
</context>
<context>
    <name>ScheduleEditor</name>
    <message>
        <source>Broadcast only during these times</source>
        <translation>Nur zu diesen Zeiten senden</translation>
    </message>
    <message>
        <source>Archive only during these times</source>
        <translation>Nur zu diesen Zeiten archivieren</translation>
    </message>
    <message>
        <source>for example 08:00-12:00, 22:00-06:30</source>
        <translation>zum Beispiel 08:00-12:00, 22:00-06:30</translation>
    </message>
    <message>
        <source>Times on %1</source>
        <translation>Zeiten am %1</translation>
    </message>
    <message>
        <source>Local time. A window may run past midnight (22:00-06:30). Outside the broadcast times the station is paused; the pause switch overrides the schedule until its next change.</source>
        <translation>Ortszeit. Ein Zeitfenster darf über Mitternacht reichen (22:00-06:30). Außerhalb der Sendezeiten ist die Station angehalten; der Pausenschalter hat bis zum nächsten Wechsel des Zeitplans Vorrang vor ihm.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>The times on %1 cannot be read: write them as 08:00-12:00, separated by commas. Nothing was saved.</source>
        <translation>Die Zeiten am %1 sind nicht lesbar: schreiben Sie sie als 08:00-12:00, durch Kommas getrennt. Es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>Scroll the schedule up or down</source>
        <translation>Im Zeitplan nach oben oder unten blättern</translation>
    </message>
    <message>
        <source>Scroll the schedule left or right</source>
        <translation>Im Zeitplan nach links oder rechts blättern</translation>
    </message>
</context>
<context>
    <name>SleepGuard</name>
    <message>
        <source>Broadcasting the webcam &quot;%1&quot;</source>
        <translation>Sendet die Webcam „%1“</translation>
    </message>
</context>
<context>
    <name>StationHealth</name>
    <message>
        <source>not checked yet</source>
        <translation>noch nicht geprüft</translation>
    </message>
    <message>
        <source>server details received</source>
        <translation>Serverangaben erhalten</translation>
    </message>
    <message>
        <source>signed in; the service&apos;s commands arrive</source>
        <translation>angemeldet; die Befehle des Dienstes kommen an</translation>
    </message>
    <message>
        <source>signed out</source>
        <translation>abgemeldet</translation>
    </message>
    <message>
        <source>the camera was disconnected</source>
        <translation>die Kamera wurde getrennt</translation>
    </message>
</context>
<context>
    <name>StationTray</name>
    <message>
        <source>Show the station window</source>
        <translation>Das Stationsfenster zeigen</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Zelvanor: online and broadcasting</source>
        <translation>Zelvanor: online und sendet</translation>
    </message>
    <message>
        <source>Zelvanor: online</source>
        <translation>Zelvanor: online</translation>
    </message>
    <message>
        <source>Zelvanor: offline</source>
        <translation>Zelvanor: offline</translation>
    </message>
    <message>
        <source>Zelvanor: camera unavailable</source>
        <translation>Zelvanor: Kamera nicht verfügbar</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>Erneut anmelden</translation>
    </message>
    <message>
        <source>Zelvanor: paused, no picture leaves</source>
        <translation>Zelvanor: angehalten, kein Bild verlässt die Station</translation>
    </message>
</context>
<context>
    <name>StatusPanel</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Station status</source>
        <translation>Zustand der Station</translation>
    </message>
    <message>
        <source>Copy report</source>
        <translation>Bericht kopieren</translation>
    </message>
    <message>
        <source>The same report as zelvanor --diagnose, to the clipboard</source>
        <translation>Derselbe Bericht wie bei zelvanor --diagnose, in die Zwischenablage</translation>
    </message>
    <message>
        <source>Open log folder</source>
        <translation>Protokollordner öffnen</translation>
    </message>
    <message>
        <source>Instant messaging</source>
        <translation>Instant Messaging</translation>
    </message>
    <message>
        <source>Check…</source>
        <translation>Prüfen…</translation>
    </message>
    <message>
        <source>Whether the service can reach this station now</source>
        <translation>Ob der Dienst diese Station jetzt erreichen kann</translation>
    </message>
    <message>
        <source>The service starts and stops the live picture through its messaging server. When the station is offline, the xmpp row says why and whether it is trying again.</source>
        <translation>Der Dienst startet und stoppt das Live-Bild über seinen Nachrichtenserver. Ist die Station offline, sagt die XMPP-Zeile, warum, und ob sie es erneut versucht.</translation>
    </message>
    <message>
        <source>Direct access</source>
        <translation>Direktzugriff</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>The port of this computer&apos;s own web server and the router forwarding</source>
        <translation>Der Port des eigenen Webservers dieses Computers und die Weiterleitung im Router</translation>
    </message>
    <message>
        <source>Viewers reach this computer&apos;s own web server when the router forwards its port, by itself or set up by hand.</source>
        <translation>Zuschauer erreichen den eigenen Webserver dieses Computers, wenn der Router seinen Port weiterleitet – von selbst oder von Hand eingerichtet.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>SwitchIcon</name>
    <message>
        <source>ON</source>
        <translation>AN</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
</context>
<context>
    <name>TerminalCommands</name>
    <message>
        <source>no camera found</source>
        <translation>keine Kamera gefunden</translation>
    </message>
    <message>
        <source>no camera &quot;%1&quot; is present. The cameras present:</source>
        <translation>keine Kamera „%1“ vorhanden. Die vorhandenen Kameras:</translation>
    </message>
    <message>
        <source>(none)
</source>
        <translation>(keine)
</translation>
    </message>
    <message>
        <source>the settings file %1 could not be written</source>
        <translation>die Einstellungsdatei %1 konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1 saved as the station&apos;s camera &quot;%2&quot;
</source>
        <translation>%1 als Kamera „%2“ der Station gespeichert
</translation>
    </message>
</context>
<context>
    <name>TerminalSignIn</name>
    <message>
        <source>Password for %1: </source>
        <translation>Passwort für %1: </translation>
    </message>
    <message>
        <source>no keyring is available to keep the password: put it in a file readable by you only and use --password-file FILE, here and at every start</source>
        <translation>kein Schlüsselbund verfügbar, um das Passwort aufzubewahren: legen Sie es in eine nur für Sie lesbare Datei und verwenden Sie --password-file FILE, hier und bei jedem Start</translation>
    </message>
    <message>
        <source>--sign-in needs the account&apos;s password</source>
        <translation>--sign-in braucht das Passwort des Kontos</translation>
    </message>
    <message>
        <source>the service refused the sign-in: %1</source>
        <translation>der Dienst hat die Anmeldung abgelehnt: %1</translation>
    </message>
    <message>
        <source>the service could not be reached: %1</source>
        <translation>der Dienst war nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>the settings file %1 could not be written</source>
        <translation>die Einstellungsdatei %1 konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>signed in, but the server details could not be fetched yet; the station asks again when it starts</source>
        <translation>angemeldet, aber die Serverangaben konnten noch nicht abgerufen werden; die Station fragt beim Start erneut</translation>
    </message>
    <message>
        <source>signed in as %1 (camera id %2)
</source>
        <translation>angemeldet als %1 (Kamerakennung %2)
</translation>
    </message>
</context>
<context>
    <name>Wizard</name>
    <message>
        <source>Welcome to Zelvanor</source>
        <translation>Willkommen bei Zelvanor</translation>
    </message>
    <message>
        <source>Zelvanor turns this computer&apos;s camera into a webcam on the web. Two steps get your station ready: a name for your broadcast and the camera to use.</source>
        <translation>Zelvanor macht die Kamera dieses Computers zu einer Webcam im Netz. Zwei Schritte machen Ihre Station bereit: ein Name für Ihre Sendung und die Kamera, die sie verwendet.</translation>
    </message>
    <message>
        <source>Name your broadcast</source>
        <translation>Benennen Sie Ihre Sendung</translation>
    </message>
    <message>
        <source>Visitors see this name with your webcam. You can change it later in the Preferences.</source>
        <translation>Besucher sehen diesen Namen bei Ihrer Webcam. Sie können ihn später in den Einstellungen ändern.</translation>
    </message>
    <message>
        <source>My Webcam</source>
        <translation>Meine Webcam</translation>
    </message>
    <message>
        <source>Choose your camera</source>
        <translation>Wählen Sie Ihre Kamera</translation>
    </message>
    <message>
        <source>Pick the camera to broadcast. More cameras can be added later in the Preferences.</source>
        <translation>Wählen Sie die Kamera, die senden soll. Weitere Kameras lassen sich später in den Einstellungen hinzufügen.</translation>
    </message>
    <message>
        <source>All set</source>
        <translation>Alles bereit</translation>
    </message>
    <message>
        <source>Click Finish to start your webcam station with this camera.</source>
        <translation>Klicken Sie auf „Fertigstellen“, um Ihre Webcam-Station mit dieser Kamera zu starten.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>Broadcast name</source>
        <translation>Sendename</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Zelvanor is already running with this settings file (pid %1)
</source>
        <translation>Zelvanor läuft bereits mit dieser Einstellungsdatei (PID %1)
</translation>
    </message>
</context>
</TS>
