#include "batch/operations.h"

const SParam* SOperation::FindParam(const std::string& paramName) const {
    for (const SParam& param : params)
        if (param.name == paramName) return &param;
    return nullptr;
}

const std::vector<SOperation>& AllOperations() {
    static const std::vector<SOperation> operations = [] {
        std::vector<SOperation> all = EffectOperations();
        for (SOperation& operation : CommandOperations()) all.push_back(std::move(operation));
        return all;
    }();
    return operations;
}

const SOperation* FindOperation(const std::string& name) {
    for (const SOperation& operation : AllOperations())
        if (operation.name == name) return &operation;
    return nullptr;
}
