#pragma once

#include <QFlags>
#include <QString>

#include <functional>

namespace velmora {

// Kinds of message: each has its icon, title and sound.
enum class MessageKind {
    Warning,      // "Uyarı"
    Error,        // "Hata"
    Information,  // "Bilgi"
    Confirmation, // "Soru"
    Custom,       // the application's title, no sound
};

// Buttons a message can hold; combine them into MessageButtons with |.
enum class MessageButton : unsigned {
    Yes = 1u << 0,
    No = 1u << 1,
    OK = 1u << 2,
    Cancel = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
    Close = 1u << 11,
};
Q_DECLARE_FLAGS(MessageButtons, MessageButton)

// The answer to a message: which button closed it. The values are the dialog's exit codes.
enum class MessageResult : int {
    None = 0, // the dialog was closed without an answer
    Ok = 1,
    Cancel = 2, // also Escape with a Cancel button, and the close box
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7, // also Escape with a No button and no Cancel button
    Close = 8,
    Help = 9,
    All = 12,
    NoToAll = 13,
    YesToAll = 14,
};

// Who asked for the message box.
enum class MessageSource {
    Message,     // the program's own message dialog with Turkish captions
    StandardBox, // the desktop's plain message box
    ErrorReport, // an error that no window caught
};

struct MessageRequest {
    QString text;
    MessageKind kind = MessageKind::Information;
    MessageButtons buttons = MessageButton::OK;
    MessageButton defaultButton = MessageButton::OK;
    MessageSource source = MessageSource::Message;
};

// Tests replace the dialog: the hook gets every request and returns the modal result.
using MessageHook = std::function<MessageResult(const MessageRequest&)>;
void setMessageHook(MessageHook hook); // an empty hook restores the real dialog

// Shows the message modally (or hands it to the hook) and returns the modal result. The real
// dialog is centred on the screen, uses the message font size, titles and captions in Turkish,
// plays the kind's sound and has the default button focused.
MessageResult showMessage(const MessageRequest& request);

// The point size of the font of every message dialog.
void setMessageFontSize(int points);
int messageFontSize();

// Title and caption texts, for the dialog and for tests.
QString messageTitle(MessageKind kind);
QString buttonCaption(MessageButton button);

} // namespace velmora

Q_DECLARE_OPERATORS_FOR_FLAGS(velmora::MessageButtons)
