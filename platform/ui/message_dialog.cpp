/*
 * Answers a MessageRequest, either through a process-wide hook or with a modal message box.
 * Without a hook, showMessage plays the kind's system sound (except for the standard-box source),
 * builds a MessageDialog, centres it on the primary screen and returns the result code the dialog
 * ends with. The dialog shows an optional standard icon beside the text, then one button per
 * requested flag in kButtonOrder's order, and works out which result Escape gives. Titles,
 * captions and button object names come from lookup switches; the font size is a shared setting
 * read each time a dialog is built.
 */
#include "message_dialog.h"

#include "platform/system_hooks.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <array>
#include <atomic>
#include <optional>
#include <utility>

namespace velmora {

namespace {

MessageHook& messageHook()
{
    // Built on first call; while it is empty, showMessage shows its own dialog.
    static MessageHook hook;
    return hook;
}

// Atomic so the size can be set and read from any thread without a data race.
std::atomic<int> g_messageFontSize{15};

// Buttons in the order they stand in the row, each with its result.
constexpr std::array<std::pair<MessageButton, MessageResult>, 12> kButtonOrder{{
    {MessageButton::Yes, MessageResult::Yes},
    {MessageButton::YesToAll, MessageResult::YesToAll},
    {MessageButton::No, MessageResult::No},
    {MessageButton::NoToAll, MessageResult::NoToAll},
    {MessageButton::OK, MessageResult::Ok},
    {MessageButton::Abort, MessageResult::Abort},
    {MessageButton::Retry, MessageResult::Retry},
    {MessageButton::Ignore, MessageResult::Ignore},
    {MessageButton::All, MessageResult::All},
    {MessageButton::Cancel, MessageResult::Cancel},
    {MessageButton::Close, MessageResult::Close},
    {MessageButton::Help, MessageResult::Help},
}};

// These become the buttons' object names; None and any value not listed give "mrNone".
QString resultName(MessageResult result)
{
    switch (result) {
    case MessageResult::Ok:
        return QStringLiteral("mrOk");
    case MessageResult::Cancel:
        return QStringLiteral("mrCancel");
    case MessageResult::Abort:
        return QStringLiteral("mrAbort");
    case MessageResult::Retry:
        return QStringLiteral("mrRetry");
    case MessageResult::Ignore:
        return QStringLiteral("mrIgnore");
    case MessageResult::Yes:
        return QStringLiteral("mrYes");
    case MessageResult::No:
        return QStringLiteral("mrNo");
    case MessageResult::Close:
        return QStringLiteral("mrClose");
    case MessageResult::Help:
        return QStringLiteral("mrHelp");
    case MessageResult::All:
        return QStringLiteral("mrAll");
    case MessageResult::NoToAll:
        return QStringLiteral("mrNoToAll");
    case MessageResult::YesToAll:
        return QStringLiteral("mrYesToAll");
    case MessageResult::None:
        break;
    }
    return QStringLiteral("mrNone");
}

// Custom gets no sound, so showMessage plays nothing for it.
std::optional<SystemSound> kindSound(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return SystemSound::Exclamation;
    case MessageKind::Error:
        return SystemSound::Hand;
    case MessageKind::Information:
        return SystemSound::Asterisk;
    case MessageKind::Confirmation:
        return SystemSound::Question;
    case MessageKind::Custom:
        break;
    }
    return std::nullopt;
}

// Custom gets no icon, so the text alone fills the content row.
std::optional<QStyle::StandardPixmap> kindIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case MessageKind::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    case MessageKind::Custom:
        break;
    }
    return std::nullopt;
}

// The message window: icon and text above a row of buttons. Escape and closing the window give
// fixed results instead of QDialog's plain rejection.
class MessageDialog : public QDialog {
public:
    explicit MessageDialog(const MessageRequest& request)
    {
        // The style sheet below selects the dialog by this object name.
        setObjectName(QStringLiteral("MesajDialog"));
        setWindowTitle(messageTitle(request.kind));
        setModal(true);

        // The widget's own sheet wins over the application's, so the message font size holds
        // under any style.
        QFont messageFont = font();
        messageFont.setPointSize(messageFontSize());
        setFont(messageFont);
        setStyleSheet(
            QStringLiteral("QDialog#MesajDialog, QDialog#MesajDialog * { font-size: %1pt; }").arg(messageFontSize()));

        auto* content = new QHBoxLayout;
        content->setSpacing(16);
        if (const auto icon = kindIcon(request.kind)) {
            const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            auto* iconLabel = new QLabel(this);
            iconLabel->setObjectName(QStringLiteral("simge"));
            iconLabel->setPixmap(style()->standardIcon(*icon, nullptr, this).pixmap(extent, extent));
            iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
            content->addWidget(iconLabel);
        }
        // Messages break lines with CR LF; a lone CR would show as a stray glyph.
        QString shown = request.text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        auto* text = new QLabel(shown, this);
        text->setObjectName(QStringLiteral("mesaj"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Keeps a short message from producing a very narrow box.
        text->setMinimumWidth(260);
        content->addWidget(text, 1);

        // An empty set would leave no way to answer: such a request gets an OK button.
        const MessageButtons buttons = request.buttons ? request.buttons : MessageButtons(MessageButton::OK);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        QList<QPushButton*> made;
        MessageResult lastResult = MessageResult::None;
        QPushButton* defaultButton = nullptr;
        // Escape gives Cancel when there is a Cancel button, otherwise No when there is a No
        // button: Yes|No|Cancel gives Cancel, Yes|No gives No.
        for (const auto& [button, result] : kButtonOrder) {
            if (!buttons.testFlag(button))
                continue;
            auto* push = new QPushButton(buttonCaption(button), this);
            push->setObjectName(resultName(result));
            push->setAutoDefault(true);
            // done ends exec with the result's integer value, which showMessage converts back to a
            // MessageResult.
            connect(push, &QPushButton::clicked, this, [this, r = result] { done(int(r)); });
            row->addWidget(push);
            made.append(push);
            lastResult = result;
            if (button == request.defaultButton)
                defaultButton = push;
            if (button == MessageButton::Cancel)
                m_escapeResult = MessageResult::Cancel;
            else if (button == MessageButton::No && m_escapeResult != MessageResult::Cancel)
                m_escapeResult = MessageResult::No;
        }
        // A lone button of any other kind, e.g. OK alone, is also what Escape gives; Yes with OK
        // and neither No nor Cancel leaves Escape doing nothing.
        if (made.size() == 1 && m_escapeResult == MessageResult::None)
            m_escapeResult = lastResult;
        // A requested default that is not among the shown buttons falls back to the first button
        // in row order.
        if (!defaultButton)
            defaultButton = made.front();

        // The default button leads the tab order, holds the focus and answers Enter.
        defaultButton->setDefault(true);
        // The chain starts at the default and then follows row order: Yes, No, Cancel with default
        // No tabs No, Yes, Cancel.
        QWidget* previous = defaultButton;
        for (QPushButton* push : made) {
            if (push == defaultButton)
                continue;
            setTabOrder(previous, push);
            previous = push;
        }
        defaultButton->setFocus(Qt::OtherFocusReason);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 14);
        layout->setSpacing(18);
        layout->addLayout(content);
        layout->addLayout(row);
        // The window takes its layout's size hint and cannot be resized.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    void centreOnScreen()
    {
        // Sized first so the frame geometry used for centring matches the final size; centring
        // uses the screen's available area.
        adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // With no Escape result the key is swallowed and the dialog stays open, instead of
        // QDialog's rejection, which here would mean Cancel.
        if (event->matches(QKeySequence::Cancel)) {
            if (m_escapeResult != MessageResult::None)
                done(int(m_escapeResult));
            return;
        }
        QDialog::keyPressEvent(event);
    }

    // Closing the window (and any other rejection) counts as Cancel.
    void reject() override { done(int(MessageResult::Cancel)); }

private:
    MessageResult m_escapeResult = MessageResult::None;
};

} // namespace

void setMessageHook(MessageHook hook)
{
    messageHook() = std::move(hook);
}

MessageResult showMessage(const MessageRequest& request)
{
    // A set hook replaces everything below: no sound and no dialog.
    if (const MessageHook& hook = messageHook())
        return hook(request);

    // The plain desktop box plays nothing itself: its callers play the sound they want.
    if (request.source != MessageSource::StandardBox) {
        const auto sound = kindSound(request.kind);
        if (sound && systemHooks().playSound)
            systemHooks().playSound(*sound);
    }

    // Held in a QPointer so the delete after exec does nothing if the dialog was already destroyed
    // while it ran.
    QPointer<MessageDialog> dialog = new MessageDialog(request);
    dialog->centreOnScreen();
    const int result = dialog->exec();
    delete dialog.data();
    return MessageResult(result);
}

void setMessageFontSize(int points)
{
    // Read when each dialog is built, so dialogs already open keep their size.
    g_messageFontSize = points;
}

int messageFontSize()
{
    return g_messageFontSize;
}

QString messageTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Uyarı");
    case MessageKind::Error:
        return QStringLiteral("Hata");
    case MessageKind::Information:
        return QStringLiteral("Bilgi");
    case MessageKind::Confirmation:
        return QStringLiteral("Soru");
    case MessageKind::Custom:
        break;
    }
    // Custom messages take the application's display name as their title.
    return QApplication::applicationDisplayName();
}

QString buttonCaption(MessageButton button)
{
    switch (button) {
    case MessageButton::Yes:
        return QStringLiteral("Evet");
    case MessageButton::No:
        return QStringLiteral("Hayır");
    case MessageButton::OK:
        return QStringLiteral("Tamam");
    case MessageButton::Cancel:
        return QStringLiteral("Vazgeç");
    case MessageButton::Abort:
        return QStringLiteral("İptal");
    case MessageButton::Retry:
        return QStringLiteral("Tekrar");
    case MessageButton::Ignore:
        return QStringLiteral("Atla");
    case MessageButton::All:
        return QStringLiteral("All");
    case MessageButton::NoToAll:
        return QStringLiteral("Tümüne Hayır");
    case MessageButton::YesToAll:
        return QStringLiteral("Tümüne Evet");
    case MessageButton::Help:
        return QStringLiteral("Yardım");
    case MessageButton::Close:
        return QStringLiteral("Close");
    }
    // Reached only for a value outside the listed cases, giving an empty caption.
    return {};
}

} // namespace velmora
