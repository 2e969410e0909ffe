#include "dialogs/effect_dialog.h"

#include <QApplication>

#include "catalogue/tools.h"
#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "platform/dialog_units.h"
#include "platform/image_button.h"

namespace {
constexpr const char* kApplyText = "Apply";
constexpr const char* kCancelText = "Cancel";
constexpr const char* kPreviewText = "Preview";

// The wait cursor while an effect runs.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
}  // namespace

CEffectDialog::CEffectDialog(CPictureDocument& doc, QWidget* parent)
    : QDialog(parent),
      m_doc(doc),
      m_exchange(this),
      m_apply(new CImageButton(ButtonIcon::Ok, kApplyText, this)),
      m_cancel(new CImageButton(ButtonIcon::Cancel, kCancelText, this)),
      m_preview(new CImageButton(ButtonIcon::Preview, kPreviewText, this)) {
    m_apply->setObjectName(QStringLiteral("apply"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_preview->setObjectName(QStringLiteral("preview"));
    m_apply->setDefault(true);
    connect(m_apply, &QPushButton::clicked, this, &CEffectDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CEffectDialog::reject);
    connect(m_preview, &QPushButton::clicked, this, &CEffectDialog::OnPreview);
}

CEffectDialog::~CEffectDialog() = default;

bool CEffectDialog::Previewed() const { return m_session && m_session->Previewed(); }

void CEffectDialog::PlaceButtons(const CDialogUnits& units, SButtonPlace apply, SButtonPlace cancel,
                                 SButtonPlace preview) {
    units.Place(m_apply, apply.x, apply.y, apply.width, apply.height);
    units.Place(m_cancel, cancel.x, cancel.y, cancel.width, cancel.height);
    units.Place(m_preview, preview.x, preview.y, preview.width, preview.height);
}

void CEffectDialog::SetTabOrder(const std::vector<QWidget*>& fields) {
    std::vector<QWidget*> chain = fields;
    chain.insert(chain.end(), {m_apply, m_cancel, m_preview});
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    if (!fields.empty()) fields.front()->setFocus();
}

bool CEffectDialog::OnPreview() {
    if (!m_session || !m_exchange.Read() || !CanRun()) return false;
    const CWaitCursor wait;
    return m_session->Preview(
        [this](CPicture& source, std::unique_ptr<CPicture>& output) { return RunEffect(source, output); });
}

void CEffectDialog::accept() {
    if (!m_session || !m_exchange.Read() || !CanRun()) return;
    bool applied = false;
    {
        const CWaitCursor wait;
        applied = m_session->Apply(
            [this](CPicture& source, std::unique_ptr<CPicture>& output) { return RunEffect(source, output); });
    }
    if (applied) QDialog::accept();
}

void CEffectDialog::reject() {
    m_exchange.ReadWhatFits();
    if (m_session) m_session->Cancel();
    QDialog::reject();
}

int RunEffectDialog(CEffectDialog& dialog) {
    CPictureDocument& doc = dialog.Document();
    CSettings& settings = doc.App().m_settings;
    dialog.LoadSettings(settings);
    dialog.ShowValues();
    dialog.m_session = std::make_unique<CEffectSession>(doc);
    doc.UpdateAllViews(HINT_REPAINT);
    const int result = dialog.exec();
    dialog.StoreSettings(settings);
    dialog.m_session.reset();
    doc.UpdateAllViews(HINT_REPAINT);
    return result;
}

SRange CatalogueRange(int command, const char* param) {
    const STool* tool = FindToolByCommand(command);
    const SParam* declared = tool ? tool->FindParam(param) : nullptr;
    if (!declared) return {0, 0};
    return {static_cast<int>(declared->min), static_cast<int>(declared->max)};
}
