/*
 * Starts the program, answers its application-wide commands and takes it down again in an order
 * its objects can bear. InitInstance comes first: it makes the main frame, the document host, two
 * command handlers and the document template, which the other methods then use. StartRecovery
 * needs that template and frame, and ExitInstance needs the frame still alive to store the
 * histogram bar's place. Files from the command line, the Open dialog, a drop on the frame and the
 * recent files list all end in the template's OpenDocumentFile.
 */
#include "app/image_app.h"

#include <QApplication>
#include <QMdiArea>

#include "acquire/acquire_commands.h"
#include "app/about_dialog.h"
#include "app/main_frame.h"
#include "app/new_picture_dialog.h"
#include "app/recovery_keeper.h"
#include "app/resource_pictures.h"
#include "catalogue/profile.h"
#include "catalogue/setting_ranges.h"
#include "catalogue/settings.h"
#include "dialogs/change_colour_dialog.h"
#include "document/file_prompt.h"
#include "document/recovery_store.h"
#include "kit/picture.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/message_box.h"
#include "platform/qt_host.h"
#include "view/picture_view.h"
#include "view/view_printer.h"

// The list is put together once, on the first call, and the same vector is handed out after that,
// so callers may keep the reference.
const std::vector<SCommandText>& AppCommands() {
    static const std::vector<SCommandText> commands = [] {
        // The resource commands keep their texts beside their pictures.
        std::vector<SCommandText> list = {
            {ID_FILE_NEW, "&New\tCtrl+N"},
            {ID_FILE_OPEN, "&Open...\tCtrl+O"},
            {ID_FILE_PRINT_SETUP, "P&rint Setup..."},
            {ID_APP_ABOUT, "&About Kestrix..."},
            {ID_APP_EXIT, "E&xit"},
        };
        list.insert(list.end(), ResourceCommands().begin(), ResourceCommands().end());
        return list;
    }();
    return commands;
}

// The callback for recent files looks up m_doc_template when a file is chosen, not here, where the
// template does not exist yet.
CImageApp::CImageApp(std::string profilePath, std::string programFolder)
    : m_profile_path(std::move(profilePath)),
      m_recent_files([this](const std::string& path) { return m_doc_template->OpenDocumentFile(path) != nullptr; }) {
    m_state.m_settings.m_program_folder = std::move(programFolder);
}

CImageApp::~CImageApp() {
    // Documents go before the template and the host they use, and before the recovery store.
    m_recovery_keeper.reset();
    // Done by hand because members are destroyed in reverse order of declaration, which would take
    // the template and the host before the frame and its documents.
    m_main_frame.reset();
    // The state holds a plain pointer to the store that m_recovery owns, so it is cleared before
    // the store goes.
    m_state.m_recovery = nullptr;
}

void CImageApp::StartRecovery() {
    m_recovery = std::make_unique<CRecoveryStore>(CRecoveryStore::DefaultFolder());
    std::string error;
    if (!m_recovery->Open(error)) {
        ShowMessageBox(m_main_frame.get(),
                       QString::fromStdString(error + "\nChanged pictures are not kept for recovery."));
        // The state's recovery pointer has not been set and no keeper is made, so the editor runs
        // on without copies.
        return;
    }
    m_state.m_recovery = m_recovery.get();
    m_recovery_keeper = std::make_unique<CRecoveryKeeper>(*m_recovery, *m_doc_template);
    m_recovery_keeper->OfferRecovery(m_main_frame.get());
}

void CImageApp::InitInstance(const QStringList& files) {
    const std::string warning = LoadSettings(m_state.m_settings, m_profile_path, m_state.m_settings.m_program_folder);
    // Set before any picture is opened, so that the limit already holds for the files named on the
    // command line.
    SetMaxPixels(PixelLimitOf(m_state.m_settings));
    m_background = PrepareWorkspaceBackground(m_state.m_settings);
    QApplication::setWindowIcon(ProgramIcon());
    // The settings file is read a second time here, for what is kept outside the settings record:
    // the recent files and the histogram bar's place.
    CProfile profile;
    const CProfile::LoadResult read = profile.Load(m_profile_path);
    // A damaged file's good lines count as much as a sound file's.
    const bool profileRead = read == CProfile::LoadResult::Read || read == CProfile::LoadResult::Damaged;
    if (profileRead) m_recent_files.Load(profile);
    // The frame's constructor calls the first of these functions at once to register the recent
    // files, so they are loaded above; the second runs when a file is dropped, after the template
    // is made.
    m_main_frame = std::make_unique<CMainFrame>(CMainFrame::SParts{
        m_background, *this, [this](CCommandTable& commands) { m_recent_files.AddCommands(commands); },
        [this](const std::string& path) { m_doc_template->OpenDocumentFile(path); }});
    if (profileRead) m_main_frame->LoadHistogramPlace(profile);
    m_host = std::make_unique<CQtDocumentHost>(*m_main_frame, m_main_frame.get());
    m_resources = std::make_unique<CResourceCommands>(m_state, *m_host);
    m_acquire = std::make_unique<CAcquireCommands>(m_state, *m_host, m_main_frame.get(), m_profile_path);
    m_doc_template =
        std::make_unique<CDocTemplate>(m_state, *m_host, [this](CPictureDocument* document, QWidget* parent) {
            auto* view = new CPictureView(document, parent);
            QObject::connect(view, &CPictureView::ContextMenuRequested, m_main_frame.get(),
                             &CMainFrame::ShowContextMenu);
            // Queued: the dialog runs after the click that picked its colour is over.
            QObject::connect(
                view, &CPictureView::ChangeColourPicked, view,
                [this, document](std::optional<COLORREF> colour) {
                    // The view is the connection's context, so a call still queued when the view
                    // is destroyed is dropped with it.
                    OpenChangeColourDialog(*document, colour, m_main_frame.get());
                },
                Qt::QueuedConnection);
            return view;
        });
    // The template is built with a reference to the host, so the host can learn of the template
    // only afterwards.
    m_host->SetTemplate(m_doc_template.get());
    QObject::connect(m_host.get(), &CQtDocumentHost::ViewsUpdated, m_main_frame.get(), &CMainFrame::RefreshHistogram);
    m_host->SetRecentFileSink([this](const std::string& path) { m_recent_files.Add(path); });
    m_doc_template->SetArea(m_main_frame->Area());
    m_main_frame->show();
    if (!warning.empty()) ShowMessageBox(m_main_frame.get(), QString::fromStdString(warning));
    // Each result is ignored, so a file that cannot be opened does not keep the next ones from
    // being tried.
    for (const QString& file : files) m_doc_template->OpenDocumentFile(file.toStdString());
}

void CImageApp::ExitInstance() {
    // One write: the recent files first, as their own section, then the settings; the file's other
    // sections and keys stay where they are.
    const std::string error = SaveSettings(m_state.m_settings, m_profile_path, [this](CProfile& profile) {
        m_recent_files.Store(profile);
        m_main_frame->StoreHistogramPlace(profile);
    });
    if (!error.empty()) ShowMessageBox(nullptr, QString::fromStdString(error));
}

bool CImageApp::UpdateCommand(int id, SCommandUi& ui) {
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_PRINT_SETUP:
    case ID_APP_ABOUT:
    case ID_APP_EXIT: ui.enabled = true; return true;
    default:
        // The null checks matter during start: the frame updates its commands in its constructor,
        // before these two handlers are made. The first handler that knows the id ends the search.
        return m_recent_files.UpdateCommand(id, ui) || (m_resources && m_resources->UpdateCommand(id, ui)) ||
               (m_acquire && m_acquire->UpdateCommand(id, ui));
    }
}

void CImageApp::OnFileNew() {
    CNewPictureDialog dialog(SuggestedNewPicture(), m_main_frame.get());
    if (dialog.exec() != QDialog::Accepted) return;
    const SNewPicture choice = dialog.Choice();
    // An empty path asks for a document without a file; if the blank picture cannot then be made,
    // its window is discarded again.
    CPictureDocument* doc = m_doc_template->OpenDocumentFile({});
    if (doc && !doc->MakeBlankPicture(choice.width, choice.height, choice.background)) {
        if (CChildFrame* frame = m_doc_template->FrameOf(doc)) frame->Discard();
    }
}

void CImageApp::RunCommand(int id) {
    switch (id) {
    case ID_FILE_NEW: OnFileNew(); break;
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_FILE_PRINT_SETUP: RunPrintSetup(m_main_frame.get()); break;
    case ID_APP_ABOUT: OnAppAbout(); break;
    // Closing the frame goes through its closeEvent, so unsaved pictures are asked about and the
    // user can still cancel.
    case ID_APP_EXIT: m_main_frame->close(); break;
    default:
        // RunCommand reports nothing back, so the id goes to each handler in turn, and each must
        // ignore ids that are not its own.
        m_recent_files.RunCommand(id);
        if (m_resources) m_resources->RunCommand(id);
        if (m_acquire) m_acquire->RunCommand(id);
        break;
    }
}

void CImageApp::OnFileOpen() {
    std::string fileName;
    int format = -1;
    if (PromptImageFile(m_state, *m_host, fileName, true, &format, nullptr))
        m_doc_template->OpenDocumentFile(fileName, format);
}

void CImageApp::OnAppAbout() {
    CAboutDialog about(m_main_frame.get());
    about.exec();
}
