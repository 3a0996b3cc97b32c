#include "remote/LivePage.h"

QByteArray LivePage::html(const QString& name)
{
    const QByteArray shown = name.toHtmlEscaped().toUtf8();
    return QByteArrayLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                             "<title>")
        + shown
        + QByteArrayLiteral("</title>\n<style>\n"
                            "body { margin: 0; background: #111; color: #eee; font-family: sans-serif; }\n"
                            "h1 { font-size: 1.1em; font-weight: normal; margin: 0.4em 0.6em; }\n"
                            "img { display: block; width: 100%; height: auto; }\n"
                            "</style>\n</head>\n<body>\n<h1>")
        + shown + QByteArrayLiteral("</h1>\n<img id=\"live\" src=\"/stream\" alt=\"") + shown
        + QByteArrayLiteral("\">\n</body>\n</html>\n");
}
