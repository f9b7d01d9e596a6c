/*
 * Turns result codes into the text of their enumerator, for messages that should show the symbolic
 * name instead of a number.
 */
#include "tools/webserverlist/clienterror.h"

namespace Vocamesh3WebList {

std::string clientErrorToString(ClientError error) {
    // Switching on the plain integer admits values that match no enumerator. There is no default
    // case: such a value, for example -12 or 6, leaves the switch and reaches the return at the
    // end. A new enumerator needs its own case here, or it is reported as unknown too.
    switch (static_cast<int32_t>(error)) {
        case CE_SERVER_DB_OUT_OF_SYNC: return "CE_SERVER_DB_OUT_OF_SYNC";
        case CE_TOO_MANY_CITIES: return "CE_TOO_MANY_CITIES";
        case CE_TOO_MANY_REGIONS: return "CE_TOO_MANY_REGIONS";
        case CE_INVALID_COUNTRY_ID: return "CE_INVALID_COUNTRY_ID";
        case CE_INVALID_REGION_ID: return "CE_INVALID_REGION_ID";
        case CE_INVALID_CITY_ID: return "CE_INVALID_CITY_ID";
        case CE_NAME_ARGUMENT_IS_TOO_SHORT: return "CE_NAME_ARGUMENT_IS_TOO_SHORT";
        case CE_TOO_MANY_QUERIES: return "CE_TOO_MANY_QUERIES";
        case CE_INVALID_REQUEST_TYPE: return "CE_INVALID_REQUEST_TYPE";
        case CE_INVALID_PROTOCOL_VERSION: return "CE_INVALID_PROTOCOL_VERSION";
        case CE_GENERAL_ERROR: return "CE_GENERAL_ERROR";
        case CE_NO_ERROR: return "CE_NO_ERROR";
        case CE_COULD_NOT_CONTACT_SERVER: return "CE_COULD_NOT_CONTACT_SERVER";
        case CE_CANCELED: return "CE_CANCELED";
        case CE_EXCEPTION: return "CE_EXCEPTION";
        case CE_WRITE_ERROR: return "CE_WRITE_ERROR";
        case CE_READ_ERROR: return "CE_READ_ERROR";
    }
    return "unknown Client error";
}

}  // namespace Vocamesh3WebList
