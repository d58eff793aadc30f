// The notification-area icon through the desktop's system tray; none when the desktop has no tray.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "base/logging.h"
#include "shell/program_icon.h"
#include "tray/tray.h"

namespace kes::ui::tray {

namespace {

constexpr std::string_view kTarget = "Kestrune::tray";

class QtTrayIcon final : public TrayIcon {
public:
    QtTrayIcon(const std::string& tooltip, const TrayLabels& labels, CommandHandler handler,
               std::shared_ptr<UiPoster> poster)
        : handler_(std::make_shared<CommandHandler>(std::move(handler))), poster_(std::move(poster)),
          tooltip_(tooltip) {
        open_ = menu_.addAction(QString());
        turn_off_ = menu_.addAction(QString());
        menu_.addSeparator();
        exit_ = menu_.addAction(QString());
        menu_.setDefaultAction(open_);
        set_labels(labels);
        QObject::connect(open_, &QAction::triggered, [this] { post(TrayCommand::Open); });
        QObject::connect(turn_off_, &QAction::triggered,
                         [this] { post(TrayCommand::TurnOffAutomaticRelease); });
        QObject::connect(exit_, &QAction::triggered, [this] { post(TrayCommand::Exit); });
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason why) {
            if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                post(TrayCommand::Open);
        });
        icon_.setIcon(shell::program_icon::program_icon());
        icon_.setToolTip(QString::fromStdString(tooltip));
        icon_.setContextMenu(&menu_);
        icon_.show();
        base::logging::info(kTarget, "Notification-area icon added");
    }

    ~QtTrayIcon() override {
        icon_.hide();
        base::logging::info(kTarget, "Notification-area icon removed");
    }

    void set_tooltip(const std::string& text) override {
        if (text == tooltip_) return;
        tooltip_ = text;
        icon_.setToolTip(QString::fromStdString(text));
    }

    void set_labels(const TrayLabels& labels) override {
        open_->setText(QString::fromStdString(labels.open));
        turn_off_->setText(QString::fromStdString(labels.turn_off));
        exit_->setText(QString::fromStdString(labels.exit));
    }

private:
    // A command queued after the icon is gone finds no handler and is dropped.
    void post(TrayCommand command) {
        poster_->post([handler = std::weak_ptr<CommandHandler>(handler_), command] {
            if (const auto alive = handler.lock()) (*alive)(command);
        });
    }

    std::shared_ptr<CommandHandler> handler_;
    std::shared_ptr<UiPoster> poster_;
    std::string tooltip_;
    QMenu menu_;
    QAction* open_ = nullptr;
    QAction* turn_off_ = nullptr;
    QAction* exit_ = nullptr;
    QSystemTrayIcon icon_;
};

class QtTrayBackend final : public TrayBackend {
public:
    explicit QtTrayBackend(std::shared_ptr<UiPoster> poster) : poster_(std::move(poster)) {}

    std::unique_ptr<TrayIcon> create(const std::string& tooltip, const TrayLabels& labels,
                                     CommandHandler handler) override {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            base::logging::warn(kTarget, "The notification-area icon couldn't be created (no system tray)");
            return nullptr;
        }
        return std::make_unique<QtTrayIcon>(tooltip, labels, std::move(handler), poster_);
    }

private:
    std::shared_ptr<UiPoster> poster_;
};

} // namespace

std::shared_ptr<TrayBackend> make_platform_backend(std::shared_ptr<UiPoster> poster) {
    return std::make_shared<QtTrayBackend>(std::move(poster));
}

} // namespace kes::ui::tray
