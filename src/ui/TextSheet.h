// A window-modal sheet asking for one line of text, with Save and Cancel.
// Main thread; owned by the window controller that opens it.
#pragma once

#include <QDialog>

class QLineEdit;

class TextSheet : public QDialog {
    Q_OBJECT
public:
    TextSheet(const QString& prompt, bool secret, QWidget* window);

    QLineEdit* field() const { return textField; }

signals:
    void saveRequested();
    void cancelRequested();

private:
    QLineEdit* textField;
};
