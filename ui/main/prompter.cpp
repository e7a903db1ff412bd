/*
 * Desktop versions of the Prompter questions: each method builds a Qt message box or file dialog
 * over parent_, runs it modally with exec(), and turns the button pressed or the file chosen into
 * a bool or a path, with an empty text when cancelled.
 */
#include "ui/main/prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace q804 {

// Two Qt filter entries joined by ";;": the first lists only .fwc files, the second any file.
QString ProfileFileFilter() {
    return QStringLiteral("(*.fwc) (*.fwc);;(*.*) (*)");
}

void DialogPrompter::Message(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
    box.exec();
}

bool DialogPrompter::OkCancel(const QString& text, const QString& title, bool english) {
    // No owner window: the prompt must show even while the main window is hidden.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    english ? nullptr : parent_);
    // These English texts replace the labels of the standard buttons that would otherwise follow
    // the desktop's language.
    if (english) {
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    }
    return box.exec() == QMessageBox::Ok;
}

bool DialogPrompter::YesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    // With No as the default, pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString DialogPrompter::OpenFile(const QString& filter, const QString& initialPath) {
    return QFileDialog::getOpenFileName(parent_, QString(), initialPath, filter, nullptr,
                                        QFileDialog::ReadOnly);
}

QString DialogPrompter::SaveFile(const QString& filter, const QString& defaultSuffix,
                                 const QString& initialPath) {
    QFileDialog dialog(parent_, QString(), initialPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Cancelling and accepting with nothing selected both give an empty text, which callers read
    // as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().front();
}

}  // namespace q804
