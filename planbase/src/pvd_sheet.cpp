// The provider sheet's chains: building items and consumers from rows, copying a sheet with its
// own items, and freeing them.
#include "planbase/pvd_sheet.h"

namespace planbase {

// Builds and frees the singly linked chains of a provider sheet: the sheet owns its items, and
// each item owns its consumers. Every element is a database row with a link added, so filling one
// from a row assigns only the base part and leaves the links alone. New elements go to the end,
// which keeps the order of the rows.
void CConsumerData::InitDB(const CConsumerDB* row) {
    if (row != nullptr) static_cast<CConsumerDB&>(*this) = *row;
}

CProvidResourceData::~CProvidResourceData() {
    for (CConsumerData* consumer = firstConsumer; consumer != nullptr;) {
        // The link is read before the delete, as it is gone afterwards.
        CConsumerData* following = consumer->next;
        delete consumer;
        consumer = following;
    }
}

void CProvidResourceData::InitDB(const CProvidResourceDB* row) {
    if (row != nullptr) static_cast<CProvidResourceDB&>(*this) = *row;
}

CConsumerData* CProvidResourceData::AddConsumerData(const CConsumerDB* row) {
    auto* consumer = new CConsumerData;
    consumer->InitDB(row);
    // Walking the address of the link, not the element, makes an empty chain no special case.
    CConsumerData** end = &firstConsumer;
    while (*end != nullptr) end = &(*end)->next;
    *end = consumer;
    return consumer;
}

CPvdSheet::~CPvdSheet() {
    RemoveData();
    if (link != nullptr) link->DeleteThis();
}

CPvdSheet::CPvdSheet(const CPvdSheet& other) : CSyncScheduleDB(other) {
    copyItemsFrom(other);
}

CPvdSheet& CPvdSheet::operator=(const CPvdSheet& other) {
    // Without this test, RemoveData would free the very items about to be copied.
    if (this == &other) return *this;
    RemoveData();
    static_cast<CSyncScheduleDB&>(*this) = other;
    copyItemsFrom(other);
    return *this;
}

void CPvdSheet::copyItemsFrom(const CPvdSheet& other) {
    for (const CProvidResourceData* item = other.firstItem; item != nullptr; item = item->next) {
        CProvidResourceData* copy = AddProvidResourceData(item);
        for (const CConsumerData* c = item->firstConsumer; c != nullptr; c = c->next)
            copy->AddConsumerData(c);
    }
}

void CPvdSheet::RemoveData() {
    for (CProvidResourceData* item = firstItem; item != nullptr;) {
        CProvidResourceData* following = item->next;
        delete item;
        item = following;
    }
    // The sheet stays usable after clearing, and assignment refills it from here.
    firstItem = nullptr;
    itemCount = 0;
}

void CPvdSheet::InitDB(const CSyncScheduleDB* row) {
    if (row != nullptr) static_cast<CSyncScheduleDB&>(*this) = *row;
}

CProvidResourceData* CPvdSheet::AddProvidResourceData(const CProvidResourceDB* row) {
    auto* item = new CProvidResourceData;
    item->InitDB(row);
    CProvidResourceData** end = &firstItem;
    while (*end != nullptr) end = &(*end)->next;
    *end = item;
    ++itemCount;
    return item;
}

}  // namespace planbase
