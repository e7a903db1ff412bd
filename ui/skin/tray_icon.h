#pragma once

// CTrayIcon: the program's icon in the desktop's notification area. A right click shows
// its menu, built afresh each time (so it is relabelled in the current language) with the
// first item as default; a click or a double click runs the default item's command. Hosts
// of the StatusNotifierItem kind (KDE, GNOME's extension) send a plain activation for a
// click and never a double click, so a click alone must open the window; where a double
// click comes as a click and then a double click, the command runs once.
//
// Linux desktops do not all have a notification area, and Qt settles at the first icon it
// makes which kind it speaks: the owner makes the icon (Create) only once an area is there,
// and makes it again when the area was replaced. The menu keeps its items between openings
// (only texts and states change), so that hosts that name items by id find them again.

#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace q804 {

class CTrayIcon : public QObject {
    Q_OBJECT

  public:
    // Fills the (empty) menu before it is shown: the items with their command ids.
    using MenuBuilder = std::function<void(QMenu& menu)>;
    using CommandHandler = std::function<void(int commandId)>;

    explicit CTrayIcon(QObject* parent = nullptr);
    ~CTrayIcon() override;

    // Makes the icon (anew when there was one) and shows it; false when Qt could not.
    bool Create(const QIcon& icon, const QString& tooltip);
    void Remove();
    bool IsShown() const;

    void SetIcon(const QIcon& icon);
    void SetTooltip(const QString& tooltip);
    void SetMenuBuilder(MenuBuilder builder) { builder_ = std::move(builder); }
    void SetCommandHandler(CommandHandler handler) { handler_ = std::move(handler); }
    // Called before the menu shows: the window is brought to the front there.
    void SetBeforeMenu(std::function<void()> beforeMenu) { beforeMenu_ = std::move(beforeMenu); }

    // Brings the menu up to date (builder, default item) and returns it.
    QMenu& BuildMenu();
    QMenu& Menu() { return *menu_; }
    // What the icon does on the desktop's activation of each kind.
    void HandleActivation(QSystemTrayIcon::ActivationReason reason);

  private:
    void RunDefaultCommand();

    std::unique_ptr<QMenu> menu_;
    // When the last click ran the default command; invalid before the first.
    QElapsedTimer lastClick_;
    std::unique_ptr<QSystemTrayIcon> icon_;  // none before the first Create
    MenuBuilder builder_;
    CommandHandler handler_;
    std::function<void()> beforeMenu_;
};

}  // namespace q804
