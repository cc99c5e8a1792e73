#pragma once
// The balloon counts as the server sends them: one row of SEPET, YENI, KAMPANYA, DUYURU, BAKIYE.

#include "wire/Value.h"

namespace notices_test {

inline wire::Table balloonRow(wire::Cell sepet, wire::Cell yeni, wire::Cell kampanya, wire::Cell duyuru,
                              wire::Cell bakiye) {
    wire::Table t;
    t.columns = {{"SEPET", wire::FieldType::Integer, 0},
                 {"YENI", wire::FieldType::Integer, 0},
                 {"KAMPANYA", wire::FieldType::Integer, 0},
                 {"DUYURU", wire::FieldType::Integer, 0},
                 {"BAKIYE", wire::FieldType::Float, 0}};
    t.appendRow({sepet, yeni, kampanya, duyuru, bakiye});
    return t;
}

}  // namespace notices_test
