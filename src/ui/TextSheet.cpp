#include "ui/TextSheet.h"

#include "platform/AlertBoxWidth.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextSheet::TextSheet(const QString& prompt, bool secret, QWidget* window)
    : QDialog(window)
    , textField(new QLineEdit(this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(prompt);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setBuddy(textField);
    layout->addWidget(label);
    if (secret)
        textField->setEchoMode(QLineEdit::Password);
    layout->addWidget(textField);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TextSheet::saveRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &TextSheet::cancelRequested);
    setMinimumWidth(AlertBoxWidth::forTitle(*this));
}
