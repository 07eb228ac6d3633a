// Start and end of TolEasy's client handle, server handles and their wait types.
#include "toleasy/toleasy.h"

#include "easy_client.h"

extern "C" {

int32_t EasyInit(void) {
    return toleasy::initClient();
}

int32_t EasyTerm(void) {
    toleasy::terminateClient();
    return 0;
}

uint32_t CreateTollanHandle(void) {
    return toleasy::createHandle();
}

int32_t DeleteTollanHandle(uint32_t handle) {
    return toleasy::deleteHandle(handle);
}

// The result is the handle's own wait type, or -1 when the calling thread made no such handle; -1
// is no wait type.
int32_t EasyGetWaitTypeM(uint32_t handle) {
    toleasy::EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    return pitcher != nullptr ? pitcher->waitType : -1;
}

// The range is checked before the handle, so a bad type gives kTolEasyIllegalParameter even when
// the handle is bad too.
int32_t EasySetWaitTypeM(uint32_t handle, int32_t type) {
    if (type < tolapi::kThrowNoWait || type > tolapi::kThrowPollNoPost)
        return kTolEasyIllegalParameter;
    toleasy::EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    if (pitcher == nullptr) return kTolEasyIllegalHandle;
    pitcher->waitType = type;
    return 0;
}

}  // extern "C"
