#pragma once

// Control ids of the list, page-rule, proxy and FTP pages of the scan-parameter sheet.

enum ListAndRulePageControlId : int {
    // Shared by the list and page-rule pages.
    IDC_ADD = 24,
    IDC_REMOVE = 23,
    // "Exclude", "Extensions", "Servers".
    IDC_EXCLUDE_FIELD = 229,
    IDC_EXCLUDE_LIST = 232,
    IDC_EXTENSION_FIELD = 233,
    IDC_EXTENSION_LIST = 234,
    IDC_SERVER_FIELD = 39,
    IDC_SERVER_LIST = 236,
    // "Aliases".
    IDC_ALIAS_REFERENCE = 246,
    IDC_ALIAS_ALIAS = 245,
    IDC_ALIAS_LIST = 247,
    IDC_ALIAS_BROWSE = 281,
    // "Session IDs" and "Realms" (both name fields are 237).
    IDC_NAME_FIELD = 237,
    IDC_SESSION_DELIMITER = 243,
    IDC_SESSION_SCOPE = 244,
    IDC_SESSION_LIST = 260,
    IDC_REALM_USER = 238,
    IDC_PASSWORD_FIELD = 31,
    IDC_REALM_LIST = 259,
    // "Vettics".
    IDC_SCOPE_GLOBAL = 286,
    IDC_SCOPE_RELATIVE = 287,
    IDC_RULE_PRESENCE = 1272,
    IDC_RULE_ABSENCE = 1273,
    IDC_RULE_CASE = 1259,
    IDC_TYPE_DISPLAY_TEXT = 1274,  // 1274 to 1282 in type order up to JavaScript, except:
    IDC_TYPE_REGULAR_EXPRESSION = 1283,
    IDC_TYPE_CUSTOM = 1284,
    IDC_RULE_NAME = 44,
    IDC_RULE_PATH = 43,
    IDC_RULE_VALUE = 1015,
    IDC_RULE_LIST = 240,
    IDC_RULE_EDIT = 26,
    IDC_FIND_MODULE = 25,
    // "Proxy".
    IDC_PROXY_ADDRESS = 226,
    IDC_PROXY_EXCEPTIONS = 225,
    IDC_PROXY_USER = 227,
    IDC_PROXY_COPY = 10,
    // "FTP".
    IDC_FTP_PAGE_SERVER = 289,
    IDC_FTP_PAGE_USER = 214,
    IDC_FTP_PAGE_PASSWORD = 292,
    IDC_FTP_PAGE_PATH = 290,
    IDC_FTP_PAGE_BROWSE = 291,
    IDC_FTP_PAGE_CLEAR = 293,
};
