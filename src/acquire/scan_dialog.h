#pragma once
// CScanDialog: the device's own options (the advanced ones behind a switch), then Scan, which reads
// the page or every page in the feeder on a worker thread with its progress; Cancel stops it.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "acquire/sane_device.h"

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTimer;

class CScanDialog : public QDialog {
    Q_OBJECT
public:
    using PageSink = std::function<void(std::unique_ptr<CPicture>)>;

    // Each page read goes to onPage on the interface thread.
    CScanDialog(CSaneDevice& device, PageSink onPage, QWidget* parent = nullptr);
    ~CScanDialog() override;

    bool IsScanning() const { return m_worker.joinable(); }

public slots:
    void accept() override;  // Scan
    void reject() override;  // Cancel: stops a running scan, else closes

private:
    // One field per option the device offers now; rebuilt when a choice changes what it offers.
    void BuildFields();
    QWidget* MakeField(const SSaneOption& option, QWidget* parent);
    // A value the user chose goes to the device at once.
    void SetNumber(const SSaneOption& option, double value);
    void SetText(const SSaneOption& option, const std::string& value);
    void AfterSet(bool set, bool reload);
    void OnScanEnded(const std::string& error);

    CSaneDevice& m_device;
    PageSink m_on_page;
    QFormLayout* m_basic_form;
    QFormLayout* m_advanced_form;
    QGroupBox* m_advanced;
    QCheckBox* m_show_advanced;
    QProgressBar* m_progress;
    QPushButton* m_scan;
    QPushButton* m_cancel;
    QTimer* m_progress_poll;
    std::atomic<int> m_percent{0};
    std::thread m_worker;
};
