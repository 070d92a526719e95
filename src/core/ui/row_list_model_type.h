#pragma once

#include "core/row_list_model.h"

#include <QtQml/qqmlregistration.h>

// The pages' list models, known to QML and its lint by the kit: a page's property of this type is
// a model with roles and a count.
struct RowListModelType {
    Q_GADGET
    QML_FOREIGN(RowListModel)
    QML_ANONYMOUS
};
