#include "acquire/acquire_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include "acquire/acquired_picture.h"
#include "acquire/capture_dialog.h"
#include "acquire/clipboard_paste.h"
#include "acquire/download_dialog.h"
#include "acquire/downloaded_picture.h"
#include "acquire/screen_capture.h"
#include "document/document_host.h"

namespace {
constexpr const char* kClipboardTitle = "Clipboard Image %d";
constexpr const char* kCaptureTitle = "Captured Image %d";
constexpr const char* kCaptureUnavailableText = "Screen capture is not available: it needs an X11 display.";
}  // namespace

const std::vector<CCommandText>& AcquireCommands() {
    static const std::vector<CCommandText> commands = {
        {ID_EDIT_PASTE, "&Paste\tCtrl+V"},
        {ID_DOWNLOAD, "Download from URL ..."},
        {ID_CAPTURE, "Capture..."},
    };
    return commands;
}

QList<QKeySequence> AcquireShortcuts(int id) {
    if (id == ID_EDIT_PASTE) return {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)};
    return {};
}

CAcquireCommands::CAcquireCommands(CAppState& app, CDocumentHost& host, QWidget* parent)
    : m_app(app), m_host(host), m_parent(parent) {}

bool CAcquireCommands::UpdateCommand(int id, CCommandUi& ui) {
    switch (id) {
    case ID_EDIT_PASTE: ui.enabled = ClipboardHasPicture(QGuiApplication::clipboard()->mimeData()); return true;
    case ID_DOWNLOAD:
    case ID_CAPTURE: ui.enabled = true; return true;
    default: return false;
    }
}

void CAcquireCommands::RunCommand(int id) {
    switch (id) {
    case ID_EDIT_PASTE: OnPaste(); break;
    case ID_DOWNLOAD: OnDownload(); break;
    case ID_CAPTURE: OnCapture(); break;
    default: break;
    }
}

void CAcquireCommands::OnPaste() {
    std::string error;
    auto picture = PictureFromClipboard(QGuiApplication::clipboard()->mimeData(), error);
    if (!picture) {
        m_host.ShowMessage(error);
        return;
    }
    OpenAcquiredPicture(m_app, m_host, std::move(picture), kClipboardTitle);
}

void CAcquireCommands::OnDownload() {
    CDownloadDialog dialog(m_parent);
    if (dialog.exec() != QDialog::Accepted || dialog.m_size == 0) return;
    OpenDownloadedPicture(m_host, dialog.m_url, dialog.m_data);
}

void CAcquireCommands::OnCapture() {
    if (!CanListWindows()) {
        m_host.ShowMessage(kCaptureUnavailableText);
        return;
    }
    CCaptureDialog dialog(ListCaptureWindows(), m_parent);
    if (dialog.exec() != QDialog::Accepted) return;
    const QImage image = CaptureWindow(dialog.Chosen().id);
    if (m_parent) {
        m_parent->window()->raise();
        m_parent->window()->activateWindow();
    }
    if (auto picture = ImageToPicture(image)) OpenAcquiredPicture(m_app, m_host, std::move(picture), kCaptureTitle);
}
