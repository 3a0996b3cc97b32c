// Puts together the header lines that http-parser hands over in pieces (a
// name or a value may come in several calls), for the request and the answer
// parsers alike. Any thread; owned by its parser.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <utility>
#include <vector>

class HttpHeaderLines {
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    // A piece of a name: a name after a value starts the next header.
    void nameAt(const char* at, std::size_t length, Headers& into)
    {
        if (readingValue)
            finish(into);
        name.append(at, static_cast<int>(length));
    }
    void valueAt(const char* at, std::size_t length)
    {
        readingValue = true;
        value.append(at, static_cast<int>(length));
    }
    // The head is over: the last header goes in.
    void end(Headers& into)
    {
        if (readingValue || !name.isEmpty())
            finish(into);
    }
    void clear()
    {
        name.clear();
        value.clear();
        readingValue = false;
    }

private:
    QByteArray name;
    QByteArray value;
    bool readingValue = false;

    void finish(Headers& into)
    {
        into.emplace_back(name, value.trimmed());
        clear();
    }
};
