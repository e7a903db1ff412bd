#include "ui/skin/tray_icon.h"

#include <QGuiApplication>
#include <QStyleHints>

#include "ui/skin/skin_menu.h"

namespace q804 {

namespace {

// Whether two menus hold the same items in the same order (command ids, separators and
// submenus alike), so that only texts and states may differ.
bool SameShape(const QMenu& a, const QMenu& b) {
    const QList<QAction*> left = a.actions();
    const QList<QAction*> right = b.actions();
    if (left.size() != right.size()) {
        return false;
    }
    for (qsizetype i = 0; i < left.size(); ++i) {
        const QAction* x = left[i];
        const QAction* y = right[i];
        if (x->isSeparator() != y->isSeparator() || MenuCommandId(x) != MenuCommandId(y) ||
            (x->menu() == nullptr) != (y->menu() == nullptr)) {
            return false;
        }
        if (x->menu() != nullptr && !SameShape(*x->menu(), *y->menu())) {
            return false;
        }
    }
    return true;
}

// Copies texts and states from a menu of the same shape.
void CopyStates(QMenu& into, const QMenu& from) {
    const QList<QAction*> targets = into.actions();
    const QList<QAction*> sources = from.actions();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        QAction* target = targets[i];
        const QAction* source = sources[i];
        target->setText(source->text());
        target->setEnabled(source->isEnabled());
        target->setVisible(source->isVisible());
        target->setCheckable(source->isCheckable());
        target->setChecked(source->isChecked());
        if (target->menu() != nullptr) {
            target->menu()->setTitle(source->menu()->title());
            CopyStates(*target->menu(), *source->menu());
        }
    }
}

}  // namespace

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    StyleMenu(*menu_);
    // The desktop shows the context menu on a right click; it is brought up to date just
    // before, so that it speaks the current language.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        BuildMenu();
        if (beforeMenu_) {
            beforeMenu_();
        }
    });
    ConnectMenuCommands(*menu_, [this](int id) {
        if (handler_) {
            handler_(id);
        }
    });
}

CTrayIcon::~CTrayIcon() {
    Remove();
}

bool CTrayIcon::Create(const QIcon& icon, const QString& tooltip) {
    // A new icon each time: one made for a notification area that went away is not shown
    // in the next (a StatusNotifierItem registers with the watcher only when it is made).
    icon_ = std::make_unique<QSystemTrayIcon>();
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &CTrayIcon::HandleActivation);
    icon_->setIcon(icon);
    icon_->setToolTip(tooltip);
    BuildMenu();
    icon_->setContextMenu(menu_.get());
    icon_->show();
    return icon_->isVisible();
}

void CTrayIcon::Remove() {
    if (icon_) {
        icon_->hide();
    }
}

bool CTrayIcon::IsShown() const {
    return icon_ && icon_->isVisible();
}

void CTrayIcon::SetIcon(const QIcon& icon) {
    if (icon_) {
        icon_->setIcon(icon);
    }
}

void CTrayIcon::SetTooltip(const QString& tooltip) {
    if (icon_) {
        icon_->setToolTip(tooltip);
    }
}

QMenu& CTrayIcon::BuildMenu() {
    // The items keep their identity while the menu keeps its shape: a StatusNotifierItem
    // host names them by ids it read before, which a menu made anew would change.
    QMenu fresh;
    if (builder_) {
        builder_(fresh);
    }
    if (SameShape(*menu_, fresh)) {
        CopyStates(*menu_, fresh);
    } else {
        menu_->clear();
        if (builder_) {
            builder_(*menu_);
        }
    }
    SetDefaultMenuItem(*menu_, FirstMenuCommand(*menu_));
    return *menu_;
}

void CTrayIcon::HandleActivation(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            break;  // the desktop shows the context menu itself (see aboutToShow)
        case QSystemTrayIcon::Trigger:
            lastClick_.start();
            RunDefaultCommand();
            break;
        case QSystemTrayIcon::DoubleClick:
            // The click that began the double click has run the command already.
            if (!lastClick_.isValid() ||
                lastClick_.elapsed() > QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
                RunDefaultCommand();
            }
            break;
        default:
            break;
    }
}

void CTrayIcon::RunDefaultCommand() {
    BuildMenu();
    int command = DefaultMenuCommand(*menu_);
    if (command >= 0 && handler_) {
        handler_(command);
    }
}

}  // namespace q804
