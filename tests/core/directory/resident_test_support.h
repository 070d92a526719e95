#pragma once

#include "core/directory/resident.h"

// A resident of that apartment; the fields not given stay empty.
inline Resident resident(const QString& id, const QString& apartment, const QString& name,
                         const QString& email = {}, const QString& phone = {})
{
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = name;
    r.email = email;
    r.phone = phone;
    return r;
}
