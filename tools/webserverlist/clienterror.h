#pragma once
// Result of every server-list request. Negative values are the status byte of
// the service's answers; positive values arise in the client.

#include <cstdint>
#include <string>

namespace Vocamesh3WebList {

enum ClientError : int32_t {
    CE_SERVER_DB_OUT_OF_SYNC = -11,
    CE_TOO_MANY_CITIES = -10,
    CE_TOO_MANY_REGIONS = -9,
    CE_INVALID_COUNTRY_ID = -8,
    CE_INVALID_REGION_ID = -7,
    CE_INVALID_CITY_ID = -6,
    CE_NAME_ARGUMENT_IS_TOO_SHORT = -5,
    CE_TOO_MANY_QUERIES = -4,
    CE_INVALID_REQUEST_TYPE = -3,
    CE_INVALID_PROTOCOL_VERSION = -2,
    CE_GENERAL_ERROR = -1,
    CE_NO_ERROR = 0,
    CE_COULD_NOT_CONTACT_SERVER = 1,
    CE_CANCELED = 2,
    CE_EXCEPTION = 3,
    CE_WRITE_ERROR = 4,
    CE_READ_ERROR = 5,
};

// The enumerator's name, or "unknown Client error".
std::string clientErrorToString(ClientError error);

}  // namespace Vocamesh3WebList
