#pragma once
// An edit box with up-down arrows at its right edge. The arrows, the arrow keys and the wheel step
// the integer in the box within the spin range; typing is free, so a field may hold a value the
// arrows never reach and the dialog's data exchange alone decides what is accepted.
#include <QAbstractSpinBox>

#include "catalogue/save_options.h"

class QLineEdit;

class CSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    // The arrows' range when a dialog sets none.
    static constexpr SRange kDefaultSpinRange{0, 100};

    explicit CSpinEdit(QWidget* parent = nullptr);

    void SetSpinRange(SRange range);
    SRange SpinRange() const { return m_range; }
    // The box the data exchange reads.
    QLineEdit* Edit() const { return lineEdit(); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    SRange m_range = kDefaultSpinRange;
};
