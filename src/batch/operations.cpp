/*
 * Assembles the table of operations and looks up operations and their parameters by name, giving
 * null for an unknown one.
 */
#include "batch/operations.h"

// usesRandom stays false and check stays empty; a caller sets them on the result.
SOperation DeclareOperation(std::string name, std::string help, std::vector<SParam> params, OperationRun run) {
    SOperation operation;
    operation.name = std::move(name);
    operation.help = std::move(help);
    operation.params = std::move(params);
    operation.run = std::move(run);
    return operation;
}

const SParam* SOperation::FindParam(const std::string& paramName) const {
    for (const SParam& param : params)
        if (param.name == paramName) return &param;
    return nullptr;
}

const std::vector<SOperation>& AllOperations() {
    // Built on the first call and kept until the program ends, so pointers from FindOperation stay
    // valid.
    static const std::vector<SOperation> operations = [] {
        std::vector<SOperation> all = EffectOperations();
        for (SOperation& operation : CommandOperations()) all.push_back(std::move(operation));
        all.push_back(PaletteOperation());
        return all;
    }();
    return operations;
}

const SOperation* FindOperation(const std::string& name) {
    for (const SOperation& operation : AllOperations())
        if (operation.name == name) return &operation;
    return nullptr;
}
