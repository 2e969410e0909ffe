#pragma once
// What the platform needs of a document's view: the update and operation messages, the size its
// frame should take, and the view's own commands.
#include <QAbstractScrollArea>

#include "platform/command_target.h"

class CPictureDocument;

class CViewBase : public QAbstractScrollArea, public CCommandTarget {
public:
    CViewBase(CPictureDocument* document, QWidget* parent) : QAbstractScrollArea(parent), m_document(document) {}

    CPictureDocument* GetDocument() const { return m_document; }
    virtual void OnUpdate(int hint) = 0;
    virtual void OnOperationProgress(int percent) = 0;
    virtual void OnOperationFinished() = 0;
    // The client size that shows the whole picture at its zoom.
    virtual QSize IdealSize() const = 0;

private:
    CPictureDocument* m_document;
};
