// CDBMsg_Q: a singly linked FIFO under its own lock.
#include "dbengine/msg_queue.h"

namespace dbengine {

// Passes requests between threads in order of arrival, linked through their own next field. Add
// hands a request to the queue, Take gives it to the caller, or null when empty, and Clear deletes
// what is left.
void CDBMsg_Q::Add(SDBMSG_DATA* request) {
    request->next = nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_tail != nullptr) {
        m_tail->next = request;
    } else {
        m_head = request;
    }
    m_tail = request;
}

SDBMSG_DATA* CDBMsg_Q::Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    SDBMSG_DATA* request = m_head;
    if (request != nullptr) {
        m_head = request->next;
        // Otherwise Add would append to a request already handed out.
        if (m_head == nullptr) m_tail = nullptr;
        request->next = nullptr;
    }
    return request;
}

// Take locks for itself, and the mutex is not recursive, so no lock is held here.
void CDBMsg_Q::Clear() {
    while (SDBMSG_DATA* request = Take()) delete request;
}

bool CDBMsg_Q::IsEmpty() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_head == nullptr;
}

}  // namespace dbengine
