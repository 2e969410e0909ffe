/*
 * Carries out the paste, download, capture and scanner commands. RunCommand picks a handler; the
 * handler gets a picture, usually through a modal dialog, and hands it over to become a new
 * document, or shows a message through the host. Both scanner commands start with FindScanners,
 * which loads the scanner library, and they share the scanner name kept under the profile path.
 */
#include "acquire/acquire_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include "acquire/acquired_picture.h"
#include "acquire/capture_dialog.h"
#include "acquire/clipboard_paste.h"
#include "acquire/download_dialog.h"
#include "acquire/downloaded_picture.h"
#include "acquire/portal_screenshot.h"
#include "acquire/scan_dialog.h"
#include "acquire/screen_capture.h"
#include "acquire/source_dialog.h"
#include "document/app_state.h"
#include "document/document_host.h"

namespace {
// The %d in the titles is filled from the application's image counter, so pasted, captured and
// scanned pictures share one number sequence.
constexpr const char* kClipboardTitle = "Clipboard Image %d";
constexpr const char* kCaptureTitle = "Captured Image %d";
constexpr const char* kAcquiredTitle = "Acquired Image %d";
constexpr const char* kNoScannerLibraryText =
    "Scanning is not available: the scanner library (libsane.so.1) is not installed.";
constexpr const char* kNoScannerText = "No scanner was found.";
// Ends in a space because the portal's own error text is appended to it.
constexpr const char* kCaptureUnavailableText = "Screen capture is not available without an X11 display. ";
}  // namespace

const std::vector<SCommandText>& AcquireCommands() {
    static const std::vector<SCommandText> commands = {
        {ID_EDIT_PASTE, "&Paste\tCtrl+V"}, {ID_DOWNLOAD, "&Download from URL ..."},
        {ID_CAPTURE, "&Capture..."},       {ID_SELECT_SOURCE, "S&elect Source..."},
        {ID_ACQUIRE, "Ac&quire..."},
    };
    return commands;
}

QList<QKeySequence> AcquireShortcuts(int id) {
    if (id == ID_EDIT_PASTE) return {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)};
    return {};
}

CAcquireCommands::CAcquireCommands(CAppState& app, CDocumentHost& host, QWidget* parent, std::string profilePath,
                                   std::string saneLibrary)
    : m_app(app),
      m_host(host),
      m_parent(parent),
      m_profile_path(std::move(profilePath)),
      m_sane(std::move(saneLibrary)) {}

CAcquireCommands::~CAcquireCommands() = default;

bool CAcquireCommands::UpdateCommand(int id, SCommandUi& ui) {
    switch (id) {
    // A copied file is judged by its extension alone here, so Paste can be enabled and still fail;
    // OnPaste then shows the reason.
    case ID_EDIT_PASTE: ui.enabled = ClipboardHasPicture(QGuiApplication::clipboard()->mimeData()); return true;
    case ID_DOWNLOAD:
    case ID_CAPTURE:
    case ID_SELECT_SOURCE:
    // These stay enabled even without a scanner or an X11 display; the handlers deal with that
    // when they run.
    case ID_ACQUIRE: ui.enabled = true; return true;
    default: return false;
    }
}

void CAcquireCommands::RunCommand(int id) {
    switch (id) {
    case ID_EDIT_PASTE: OnPaste(); break;
    case ID_DOWNLOAD: OnDownload(); break;
    case ID_CAPTURE: OnCapture(); break;
    case ID_SELECT_SOURCE: OnSelectSource(); break;
    case ID_ACQUIRE: OnAcquire(); break;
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
    // A completed download of zero bytes counts as nothing to open and ends without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.m_size == 0) return;
    OpenDownloadedPicture(m_host, dialog.m_url, dialog.m_data, m_app.m_settings.m_decode_memory_percent);
}

void CAcquireCommands::OnCapture() {
    if (!CanListWindows()) {
        CaptureThroughPortal();
        return;
    }
    CCaptureDialog dialog(ListCaptureWindows(), m_parent);
    if (dialog.exec() != QDialog::Accepted) return;
    // Runs after exec has returned, when the dialog is already hidden and does not cover what is
    // captured. Id 0 stands for the whole desktop.
    const QImage image = CaptureWindow(dialog.Chosen().id);
    if (m_parent) {
        m_parent->window()->raise();
        m_parent->window()->activateWindow();
    }
    // A null image gives no picture, and then no document opens and no image number is used up.
    if (auto picture = ImageToPicture(image)) OpenAcquiredPicture(m_app, m_host, std::move(picture), kCaptureTitle);
}

// Without X11 the windows cannot be listed or read; the desktop's portal may still give the screen.
void CAcquireCommands::CaptureThroughPortal() {
    QString error;
    const QImage image = CPortalScreenshot().Take(error);
    if (image.isNull()) {
        m_host.ShowMessage(kCaptureUnavailableText + error.toStdString());
        return;
    }
    if (auto picture = ImageToPicture(image)) OpenAcquiredPicture(m_app, m_host, std::move(picture), kCaptureTitle);
}

std::vector<SSaneDeviceInfo> CAcquireCommands::FindScanners() {
    // Loading waits until a scanner command runs, so a missing library does not affect the other
    // commands.
    if (!m_sane.Load()) {
        m_host.ShowMessage(kNoScannerLibraryText);
        return {};
    }
    std::vector<SSaneDeviceInfo> devices = ListSaneDevices(m_sane);
    if (devices.empty()) m_host.ShowMessage(kNoScannerText);
    return devices;
}

void CAcquireCommands::OnSelectSource() {
    const std::vector<SSaneDeviceInfo> devices = FindScanners();
    if (devices.empty()) return;
    CSourceDialog dialog(devices, RememberedScanner(m_profile_path), m_parent);
    // Cancelling, or accepting with nothing chosen, leaves the remembered scanner as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.Chosen().empty())
        RememberScanner(m_profile_path, dialog.Chosen());
}

void CAcquireCommands::OnAcquire() {
    const std::vector<SSaneDeviceInfo> devices = FindScanners();
    if (devices.empty()) return;
    // The remembered scanner when it is still there, else the first.
    std::string name = devices.front().name;
    const std::string remembered = RememberedScanner(m_profile_path);
    // With devices A and B present, a remembered B replaces the default A; a remembered C matches
    // nothing and A stays.
    for (const SSaneDeviceInfo& device : devices)
        if (device.name == remembered) name = remembered;
    std::string error;
    // Must be declared before the dialog, which is given a reference to the device: locals are
    // destroyed in reverse order, so the dialog goes first.
    const std::unique_ptr<CSaneDevice> device = CSaneDevice::Open(m_sane, name, error);
    if (!device) {
        m_host.ShowMessage(error);
        return;
    }
    // Each page handed to the callback becomes a document of its own with its own number, while
    // the dialog is still open.
    CScanDialog dialog(
        *device,
        [this](std::unique_ptr<CPicture> page) { OpenAcquiredPicture(m_app, m_host, std::move(page), kAcquiredTitle); },
        m_parent);
    dialog.exec();
}
