# Values built into the program. Every tool that writes data for the program (upgrade
# scripts, packages, configuration files) must be built with the same values.
# See BUILD_SETTINGS.md. This file declares and checks them and prepares the texts that
# BuildSettings.h.in takes; it also runs as a script (cmake -P) for the tests of the checks.

set(VENDRA_DEFAULT_SQL_PASSWORD "masterkey" CACHE STRING
    "Password of the database administrator in the shipped installation (9 lower-case letters)")
set(VENDRA_SQL_USER_NAME_KEYS "4862;20517;11833" CACHE STRING
    "Scrambling keys of Connect/SQLUserName: start;multiplier;addend")
set(VENDRA_SQL_PASSWORD_KEYS "7239;31547;18433" CACHE STRING
    "Scrambling keys of Connect/SQLPassword: start;multiplier;addend")
set(VENDRA_SQL_ROLE_NAME_KEYS "2851;15713;27011" CACHE STRING
    "Scrambling keys of Connect/SQLRoleName: start;multiplier;addend")
set(VENDRA_PROXY_PASSWORD_KEYS "9137;23761;12269" CACHE STRING
    "Scrambling keys of InternetConnect/ProxyPassword: start;multiplier;addend")
set(VENDRA_UPGRADE_SCRIPT_KEYS "5417;28463;14593" CACHE STRING
    "Scrambling keys of the upgrade script upd.def: start;multiplier;addend")
set(VENDRA_PRICE_FACTORS "1.2;1.3;1.4" CACHE STRING
    "Price factors for ID_PRODUCT mod 3 = 0;1;2, one decimal place each")
set(VENDRA_CATALOGUE_PACKAGE_PASSWORD "k7m2p9q4" CACHE STRING
    "Zip password of catalogue packages (8 characters a-z, 0-9)")
set(VENDRA_STOCK_PACKAGE_PASSWORD "512" CACHE STRING
    "Zip password of stock packages (3 digits)")
set(VENDRA_DISCOUNT_PACKAGE_PASSWORD "240117" CACHE STRING
    "Zip password of discount packages (6 digits)")
set(VENDRA_SUPPLIER_SITE_ADDRESS "http://www.vendra.example" CACHE STRING
    "Scheme and host of the supplier's web site, without a trailing slash")
set(VENDRA_MAX_DOWNLOAD_BYTES "4294967296" CACHE STRING
    "Most bytes one download may write, whatever the server announces")
set(VENDRA_CONNECT_TIMEOUT_S "30" CACHE STRING
    "Seconds a download waits for its connection to the server (1..3600)")
set(VENDRA_INACTIVITY_TIMEOUT_S "60" CACHE STRING
    "Seconds a download waits for the next byte from the server (1..3600)")
set(VENDRA_PACKAGE_MEMBER_LIMIT_MB "512" CACHE STRING
    "Largest file unpacked from a package, in MiB (1..65536)")
set(VENDRA_PACKAGE_LIMIT_MB "1024" CACHE STRING
    "Largest total unpacked from one package, in MiB (1..65536)")

function(vendra_require_form name regex form)
  if(NOT "${${name}}" MATCHES "${regex}")
    message(FATAL_ERROR "${name} is \"${${name}}\"; it must be ${form}.")
  endif()
endfunction()

# Writes "{start, multiplier, addend}" into out_var.
function(vendra_key_set name out_var)
  set(form "three numbers 0..65535 without leading zeros, separated by \";\"")
  vendra_require_form(${name} "^(0|[1-9][0-9]?[0-9]?[0-9]?[0-9]?);(0|[1-9][0-9]?[0-9]?[0-9]?[0-9]?);(0|[1-9][0-9]?[0-9]?[0-9]?[0-9]?)$" "${form}")
  foreach(value IN LISTS ${name})
    if(value GREATER 65535)
      message(FATAL_ERROR "${name} is \"${${name}}\"; it must be ${form}.")
    endif()
  endforeach()
  string(REPLACE ";" ", " items "${${name}}")
  set(${out_var} "{${items}}" PARENT_SCOPE)
endfunction()

vendra_require_form(VENDRA_DEFAULT_SQL_PASSWORD "^[a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z]$"
                    "9 lower-case Latin letters")
vendra_key_set(VENDRA_SQL_USER_NAME_KEYS VENDRA_SQL_USER_NAME_KEYS_INIT)
vendra_key_set(VENDRA_SQL_PASSWORD_KEYS VENDRA_SQL_PASSWORD_KEYS_INIT)
vendra_key_set(VENDRA_SQL_ROLE_NAME_KEYS VENDRA_SQL_ROLE_NAME_KEYS_INIT)
vendra_key_set(VENDRA_PROXY_PASSWORD_KEYS VENDRA_PROXY_PASSWORD_KEYS_INIT)
vendra_key_set(VENDRA_UPGRADE_SCRIPT_KEYS VENDRA_UPGRADE_SCRIPT_KEYS_INIT)

set(factor "([1-9][0-9]?[0-9]?[0-9]?|0)\\.[0-9]")
vendra_require_form(VENDRA_PRICE_FACTORS "^${factor};${factor};${factor}$"
                    "three positive numbers with one decimal place, separated by \";\"")
set(VENDRA_PRICE_FACTOR_TEXTS "")
set(VENDRA_PRICE_FACTOR_TENTHS "")
foreach(value IN LISTS VENDRA_PRICE_FACTORS)
  string(REGEX MATCH "^([0-9]+)\\.([0-9])$" unused "${value}")
  math(EXPR tenths "${CMAKE_MATCH_1} * 10 + ${CMAKE_MATCH_2}")
  if(tenths EQUAL 0)
    message(FATAL_ERROR "VENDRA_PRICE_FACTORS holds ${value}; price factors must be positive.")
  endif()
  list(APPEND VENDRA_PRICE_FACTOR_TEXTS "\"${value}\"")
  list(APPEND VENDRA_PRICE_FACTOR_TENTHS "${tenths}")
endforeach()
list(JOIN VENDRA_PRICE_FACTOR_TEXTS ", " VENDRA_PRICE_FACTOR_TEXTS)
list(JOIN VENDRA_PRICE_FACTOR_TENTHS ", " VENDRA_PRICE_FACTOR_TENTHS)

vendra_require_form(VENDRA_CATALOGUE_PACKAGE_PASSWORD "^[a-z0-9][a-z0-9][a-z0-9][a-z0-9][a-z0-9][a-z0-9][a-z0-9][a-z0-9]$"
                    "8 characters, lower-case Latin letters and digits")
vendra_require_form(VENDRA_STOCK_PACKAGE_PASSWORD "^[0-9][0-9][0-9]$" "3 digits")
vendra_require_form(VENDRA_DISCOUNT_PACKAGE_PASSWORD "^[0-9][0-9][0-9][0-9][0-9][0-9]$" "6 digits")
vendra_require_form(VENDRA_SUPPLIER_SITE_ADDRESS
                    "^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[1-9][0-9]?[0-9]?[0-9]?[0-9]?)?$"
                    "a scheme (http or https) and a host name, with an optional port and no path")
vendra_require_form(VENDRA_MAX_DOWNLOAD_BYTES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?$"
                    "a whole number of bytes from 1 to 14 digits")
# A whole number from 1 to max (at most five digits); unit names it in the message.
function(vendra_require_count name max unit)
  vendra_require_form(${name} "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$" "a number of ${unit}, 1..${max}")
  if(${name} GREATER ${max})
    message(FATAL_ERROR "${name} is \"${${name}}\"; it must be a number of ${unit}, 1..${max}.")
  endif()
endfunction()
vendra_require_count(VENDRA_CONNECT_TIMEOUT_S 3600 seconds)
vendra_require_count(VENDRA_INACTIVITY_TIMEOUT_S 3600 seconds)
vendra_require_count(VENDRA_PACKAGE_MEMBER_LIMIT_MB 65536 MiB)
vendra_require_count(VENDRA_PACKAGE_LIMIT_MB 65536 MiB)
