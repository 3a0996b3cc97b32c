// The date and time text the stamps draw. The main controller's clock writes
// it on the main thread once a second while stamping is on; renderers on any
// thread read a copy. Owned by MainController.
#pragma once

#include "platform/Guarded.h"

#include <QString>

#include <functional>

class TimestampText : public Guarded<QString> {
public:
    // How the text is worded when a stamp is asked for before the clock has
    // written one (stamping just turned on). Set once, before frames flow.
    void setWording(std::function<QString()> now) { wording = std::move(now); }
    // The text to draw now: the clock's, else worded on the spot; null when
    // neither can say.
    QString toDraw() const
    {
        QString text = get();
        if (text.isNull() && wording)
            text = wording();
        return text;
    }

private:
    std::function<QString()> wording;
};
