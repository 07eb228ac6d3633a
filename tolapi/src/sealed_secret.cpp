// Secrets of other settings, sealed as the access codes are.
#include "tolapi/sealed_secret.h"

#include "access_code_cipher.h"

namespace tolapi {

std::optional<std::string> sealSecret(const std::string& secret) {
    return access_code::seal(secret);
}

std::optional<std::string> openSealedSecret(const std::string& sealed) {
    return access_code::open(sealed);
}

}  // namespace tolapi
