// Default interval formats and the format catalogue, generic over the flavour
// (see flavour.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kalends/interval_names.h"
#include "kalends/interval_types.h"
#include "kalends/shell.h"

namespace kalends::interval::detail {

// The category of a catalogue row. category_code gives a distinct nonzero code only for kNum,
// kDate, kTime and kDatetime, so the other five all look alike to zfmttype.
enum class FormatCategory : uint8_t { kNum, kDate, kTime, kDatetime, kChar, kCurr, kBinary, kSmf, kStat };

// One catalogue entry: the format name exactly as spelled in fmtinfox, and its category.
struct FormatRow {
    std::string_view name;
    FormatCategory category;
};

// The format catalogue: every format and informat name the host knows, with
// its category, sorted by name.
inline constexpr FormatRow fmtinfox[] = {
    {"$", FormatCategory::kChar},
    {"$ANYDTIF", FormatCategory::kDate},
    {"$ASCII", FormatCategory::kBinary},
    {"$BASE64X", FormatCategory::kBinary},
    {"$BIDI", FormatCategory::kChar},
    {"$BINARY", FormatCategory::kBinary},
    {"$BYVAL", FormatCategory::kBinary},
    {"$CB", FormatCategory::kBinary},
    {"$CHAR", FormatCategory::kChar},
    {"$CHARZB", FormatCategory::kBinary},
    {"$CPTDW", FormatCategory::kChar},
    {"$CPTWD", FormatCategory::kChar},
    {"$CSTR", FormatCategory::kBinary},
    {"$EBCDIC", FormatCategory::kBinary},
    {"$F", FormatCategory::kChar},
    {"$HEX", FormatCategory::kBinary},
    {"$KANA", FormatCategory::kChar},
    {"$KANJI", FormatCategory::kChar},
    {"$KANJIM", FormatCategory::kChar},
    {"$KANJIX", FormatCategory::kChar},
    {"$KTRUNC", FormatCategory::kChar},
    {"$LOGVS", FormatCategory::kChar},
    {"$LOGVSR", FormatCategory::kChar},
    {"$MSGCASE", FormatCategory::kChar},
    {"$N8601B", FormatCategory::kDate},
    {"$N8601BA", FormatCategory::kDate},
    {"$N8601E", FormatCategory::kDate},
    {"$N8601EA", FormatCategory::kDate},
    {"$N8601EH", FormatCategory::kDate},
    {"$N8601EX", FormatCategory::kDate},
    {"$N8601H", FormatCategory::kDate},
    {"$N8601X", FormatCategory::kDate},
    {"$OCTAL", FormatCategory::kBinary},
    {"$PHEX", FormatCategory::kBinary},
    {"$QORNAME", FormatCategory::kChar},
    {"$QUOTE", FormatCategory::kChar},
    {"$REVERJ", FormatCategory::kChar},
    {"$REVERS", FormatCategory::kChar},
    {"$ROMAJI", FormatCategory::kChar},
    {"$UCS2B", FormatCategory::kChar},
    {"$UCS2BE", FormatCategory::kChar},
    {"$UCS2L", FormatCategory::kChar},
    {"$UCS2LE", FormatCategory::kChar},
    {"$UCS2X", FormatCategory::kChar},
    {"$UCS2XE", FormatCategory::kChar},
    {"$UCS4B", FormatCategory::kChar},
    {"$UCS4BE", FormatCategory::kChar},
    {"$UCS4L", FormatCategory::kChar},
    {"$UCS4LE", FormatCategory::kChar},
    {"$UCS4X", FormatCategory::kChar},
    {"$UCS4XE", FormatCategory::kChar},
    {"$UESC", FormatCategory::kChar},
    {"$UESCE", FormatCategory::kChar},
    {"$UNCR", FormatCategory::kChar},
    {"$UNCRE", FormatCategory::kChar},
    {"$UPAREN", FormatCategory::kChar},
    {"$UPARENE", FormatCategory::kChar},
    {"$UPARENP", FormatCategory::kChar},
    {"$UPCASE", FormatCategory::kChar},
    {"$UTF8X", FormatCategory::kChar},
    {"$UTF8XE", FormatCategory::kChar},
    {"$VARYING", FormatCategory::kChar},
    {"$VSLOG", FormatCategory::kChar},
    {"$VSLOGR", FormatCategory::kChar},
    {"$XMLFXCD", FormatCategory::kChar},
    {"$XMLFXHC", FormatCategory::kChar},
    {"$XMLFXHX", FormatCategory::kChar},
    {"AFRDFDD", FormatCategory::kDate},
    {"AFRDFDE", FormatCategory::kDate},
    {"AFRDFDN", FormatCategory::kDate},
    {"AFRDFDT", FormatCategory::kDatetime},
    {"AFRDFDWN", FormatCategory::kDate},
    {"AFRDFMN", FormatCategory::kDate},
    {"AFRDFMY", FormatCategory::kDate},
    {"AFRDFWDX", FormatCategory::kDate},
    {"AFRDFWKX", FormatCategory::kDate},
    {"ANYDTDTE", FormatCategory::kDate},
    {"ANYDTDTM", FormatCategory::kDatetime},
    {"ANYDTTME", FormatCategory::kTime},
    {"B8601CI", FormatCategory::kDate},
    {"B8601DA", FormatCategory::kDate},
    {"B8601DJ", FormatCategory::kDate},
    {"B8601DN", FormatCategory::kDatetime},
    {"B8601DT", FormatCategory::kDatetime},
    {"B8601DX", FormatCategory::kDatetime},
    {"B8601DZ", FormatCategory::kDatetime},
    {"B8601LX", FormatCategory::kTime},
    {"B8601LZ", FormatCategory::kTime},
    {"B8601TM", FormatCategory::kTime},
    {"B8601TX", FormatCategory::kTime},
    {"B8601TZ", FormatCategory::kTime},
    {"BEST", FormatCategory::kNum},
    {"BESTD", FormatCategory::kNum},
    {"BESTDOTX", FormatCategory::kNum},
    {"BESTX", FormatCategory::kNum},
    {"BINARY", FormatCategory::kNum},
    {"BITS", FormatCategory::kBinary},
    {"BZ", FormatCategory::kBinary},
    {"CATDFDD", FormatCategory::kDate},
    {"CATDFDE", FormatCategory::kDate},
    {"CATDFDN", FormatCategory::kDate},
    {"CATDFDT", FormatCategory::kDatetime},
    {"CATDFDWN", FormatCategory::kDate},
    {"CATDFMN", FormatCategory::kDate},
    {"CATDFMY", FormatCategory::kDate},
    {"CATDFWDX", FormatCategory::kDate},
    {"CATDFWKX", FormatCategory::kDate},
    {"CB", FormatCategory::kBinary},
    {"COMMA", FormatCategory::kNum},
    {"COMMAX", FormatCategory::kNum},
    {"CRODFDD", FormatCategory::kDate},
    {"CRODFDE", FormatCategory::kDate},
    {"CRODFDN", FormatCategory::kDate},
    {"CRODFDT", FormatCategory::kDatetime},
    {"CRODFDWN", FormatCategory::kDate},
    {"CRODFMN", FormatCategory::kDate},
    {"CRODFMY", FormatCategory::kDate},
    {"CRODFWDX", FormatCategory::kDate},
    {"CRODFWKX", FormatCategory::kDate},
    {"CSYDFDD", FormatCategory::kDate},
    {"CSYDFDE", FormatCategory::kDate},
    {"CSYDFDN", FormatCategory::kDate},
    {"CSYDFDT", FormatCategory::kDatetime},
    {"CSYDFDWN", FormatCategory::kDate},
    {"CSYDFMN", FormatCategory::kDate},
    {"CSYDFMY", FormatCategory::kDate},
    {"CSYDFWDX", FormatCategory::kDate},
    {"CSYDFWKX", FormatCategory::kDate},
    {"D", FormatCategory::kNum},
    {"DANDFDD", FormatCategory::kDate},
    {"DANDFDE", FormatCategory::kDate},
    {"DANDFDN", FormatCategory::kDate},
    {"DANDFDT", FormatCategory::kDatetime},
    {"DANDFDWN", FormatCategory::kDate},
    {"DANDFMN", FormatCategory::kDate},
    {"DANDFMY", FormatCategory::kDate},
    {"DANDFWDX", FormatCategory::kDate},
    {"DANDFWKX", FormatCategory::kDate},
    {"DATE", FormatCategory::kDate},
    {"DATEAMPM", FormatCategory::kDatetime},
    {"DATETIME", FormatCategory::kDatetime},
    {"DAY", FormatCategory::kDate},
    {"DDMMYY", FormatCategory::kDate},
    {"DDMMYYB", FormatCategory::kDate},
    {"DDMMYYC", FormatCategory::kDate},
    {"DDMMYYD", FormatCategory::kDate},
    {"DDMMYYN", FormatCategory::kDate},
    {"DDMMYYP", FormatCategory::kDate},
    {"DDMMYYS", FormatCategory::kDate},
    {"DESDFDD", FormatCategory::kDate},
    {"DESDFDE", FormatCategory::kDate},
    {"DESDFDN", FormatCategory::kDate},
    {"DESDFDT", FormatCategory::kDatetime},
    {"DESDFDWN", FormatCategory::kDate},
    {"DESDFMN", FormatCategory::kDate},
    {"DESDFMY", FormatCategory::kDate},
    {"DESDFWDX", FormatCategory::kDate},
    {"DESDFWKX", FormatCategory::kDate},
    {"DEUDFDD", FormatCategory::kDate},
    {"DEUDFDE", FormatCategory::kDate},
    {"DEUDFDN", FormatCategory::kDate},
    {"DEUDFDT", FormatCategory::kDatetime},
    {"DEUDFDWN", FormatCategory::kDate},
    {"DEUDFMN", FormatCategory::kDate},
    {"DEUDFMY", FormatCategory::kDate},
    {"DEUDFWDX", FormatCategory::kDate},
    {"DEUDFWKX", FormatCategory::kDate},
    {"DOLLAR", FormatCategory::kCurr},
    {"DOLLARX", FormatCategory::kCurr},
    {"DOWNAME", FormatCategory::kDate},
    {"DTDATE", FormatCategory::kDatetime},
    {"DTMONYY", FormatCategory::kDatetime},
    {"DTWKDATX", FormatCategory::kDatetime},
    {"DTYEAR", FormatCategory::kDatetime},
    {"DTYYQC", FormatCategory::kDatetime},
    {"E", FormatCategory::kNum},
    {"E8601DA", FormatCategory::kDate},
    {"E8601DN", FormatCategory::kDatetime},
    {"E8601DT", FormatCategory::kDatetime},
    {"E8601DX", FormatCategory::kDatetime},
    {"E8601DZ", FormatCategory::kDatetime},
    {"E8601LX", FormatCategory::kTime},
    {"E8601LZ", FormatCategory::kTime},
    {"E8601TM", FormatCategory::kTime},
    {"E8601TX", FormatCategory::kTime},
    {"E8601TZ", FormatCategory::kTime},
    {"ENGDFDD", FormatCategory::kDate},
    {"ENGDFDE", FormatCategory::kDate},
    {"ENGDFDN", FormatCategory::kDate},
    {"ENGDFDT", FormatCategory::kDatetime},
    {"ENGDFDWN", FormatCategory::kDate},
    {"ENGDFMN", FormatCategory::kDate},
    {"ENGDFMY", FormatCategory::kDate},
    {"ENGDFWDX", FormatCategory::kDate},
    {"ENGDFWKX", FormatCategory::kDate},
    {"ESPDFDD", FormatCategory::kDate},
    {"ESPDFDE", FormatCategory::kDate},
    {"ESPDFDN", FormatCategory::kDate},
    {"ESPDFDT", FormatCategory::kDatetime},
    {"ESPDFDWN", FormatCategory::kDate},
    {"ESPDFMN", FormatCategory::kDate},
    {"ESPDFMY", FormatCategory::kDate},
    {"ESPDFWDX", FormatCategory::kDate},
    {"ESPDFWKX", FormatCategory::kDate},
    {"EURDFDD", FormatCategory::kDate},
    {"EURDFDE", FormatCategory::kDate},
    {"EURDFDN", FormatCategory::kDate},
    {"EURDFDT", FormatCategory::kDatetime},
    {"EURDFDWN", FormatCategory::kDate},
    {"EURDFMN", FormatCategory::kDate},
    {"EURDFMY", FormatCategory::kDate},
    {"EURDFWDX", FormatCategory::kDate},
    {"EURDFWKX", FormatCategory::kDate},
    {"EURFRATS", FormatCategory::kCurr},
    {"EURFRBEF", FormatCategory::kCurr},
    {"EURFRCHF", FormatCategory::kCurr},
    {"EURFRCZK", FormatCategory::kCurr},
    {"EURFRDEM", FormatCategory::kCurr},
    {"EURFRDKK", FormatCategory::kCurr},
    {"EURFRESP", FormatCategory::kCurr},
    {"EURFRFIM", FormatCategory::kCurr},
    {"EURFRFRF", FormatCategory::kCurr},
    {"EURFRGBP", FormatCategory::kCurr},
    {"EURFRGRD", FormatCategory::kCurr},
    {"EURFRHUF", FormatCategory::kCurr},
    {"EURFRIEP", FormatCategory::kCurr},
    {"EURFRITL", FormatCategory::kCurr},
    {"EURFRLUF", FormatCategory::kCurr},
    {"EURFRNLG", FormatCategory::kCurr},
    {"EURFRNOK", FormatCategory::kCurr},
    {"EURFRPLZ", FormatCategory::kCurr},
    {"EURFRPTE", FormatCategory::kCurr},
    {"EURFRROL", FormatCategory::kCurr},
    {"EURFRRUR", FormatCategory::kCurr},
    {"EURFRSEK", FormatCategory::kCurr},
    {"EURFRSIT", FormatCategory::kCurr},
    {"EURFRTRL", FormatCategory::kCurr},
    {"EURFRYUD", FormatCategory::kCurr},
    {"EURO", FormatCategory::kCurr},
    {"EUROX", FormatCategory::kCurr},
    {"EURTOATS", FormatCategory::kCurr},
    {"EURTOBEF", FormatCategory::kCurr},
    {"EURTOCHF", FormatCategory::kCurr},
    {"EURTOCZK", FormatCategory::kCurr},
    {"EURTODEM", FormatCategory::kCurr},
    {"EURTODKK", FormatCategory::kCurr},
    {"EURTOESP", FormatCategory::kCurr},
    {"EURTOFIM", FormatCategory::kCurr},
    {"EURTOFRF", FormatCategory::kCurr},
    {"EURTOGBP", FormatCategory::kCurr},
    {"EURTOGRD", FormatCategory::kCurr},
    {"EURTOHUF", FormatCategory::kCurr},
    {"EURTOIEP", FormatCategory::kCurr},
    {"EURTOITL", FormatCategory::kCurr},
    {"EURTOLUF", FormatCategory::kCurr},
    {"EURTONLG", FormatCategory::kCurr},
    {"EURTONOK", FormatCategory::kCurr},
    {"EURTOPLZ", FormatCategory::kCurr},
    {"EURTOPTE", FormatCategory::kCurr},
    {"EURTOROL", FormatCategory::kCurr},
    {"EURTORUR", FormatCategory::kCurr},
    {"EURTOSEK", FormatCategory::kCurr},
    {"EURTOSIT", FormatCategory::kCurr},
    {"EURTOTRL", FormatCategory::kCurr},
    {"EURTOYUD", FormatCategory::kCurr},
    {"F", FormatCategory::kNum},
    {"FINDFDD", FormatCategory::kDate},
    {"FINDFDE", FormatCategory::kDate},
    {"FINDFDN", FormatCategory::kDate},
    {"FINDFDT", FormatCategory::kDatetime},
    {"FINDFDWN", FormatCategory::kDate},
    {"FINDFMN", FormatCategory::kDate},
    {"FINDFMY", FormatCategory::kDate},
    {"FINDFWDX", FormatCategory::kDate},
    {"FINDFWKX", FormatCategory::kDate},
    {"FLOAT", FormatCategory::kBinary},
    {"FRACT", FormatCategory::kNum},
    {"FRADFDD", FormatCategory::kDate},
    {"FRADFDE", FormatCategory::kDate},
    {"FRADFDN", FormatCategory::kDate},
    {"FRADFDT", FormatCategory::kDatetime},
    {"FRADFDWN", FormatCategory::kDate},
    {"FRADFMN", FormatCategory::kDate},
    {"FRADFMY", FormatCategory::kDate},
    {"FRADFWDX", FormatCategory::kDate},
    {"FRADFWKX", FormatCategory::kDate},
    {"FRSDFDD", FormatCategory::kDate},
    {"FRSDFDE", FormatCategory::kDate},
    {"FRSDFDN", FormatCategory::kDate},
    {"FRSDFDT", FormatCategory::kDatetime},
    {"FRSDFDWN", FormatCategory::kDate},
    {"FRSDFMN", FormatCategory::kDate},
    {"FRSDFMY", FormatCategory::kDate},
    {"FRSDFWDX", FormatCategory::kDate},
    {"FRSDFWKX", FormatCategory::kDate},
    {"HDATE", FormatCategory::kDate},
    {"HEBDATE", FormatCategory::kDate},
    {"HEX", FormatCategory::kNum},
    {"HHMM", FormatCategory::kTime},
    {"HHMMSS", FormatCategory::kTime},
    {"HOUR", FormatCategory::kTime},
    {"HUNDFDD", FormatCategory::kDate},
    {"HUNDFDE", FormatCategory::kDate},
    {"HUNDFDN", FormatCategory::kDate},
    {"HUNDFDT", FormatCategory::kDatetime},
    {"HUNDFDWN", FormatCategory::kDate},
    {"HUNDFMN", FormatCategory::kDate},
    {"HUNDFMY", FormatCategory::kDate},
    {"HUNDFWDX", FormatCategory::kDate},
    {"HUNDFWKX", FormatCategory::kDate},
    {"IB", FormatCategory::kBinary},
    {"IBR", FormatCategory::kBinary},
    {"IEEE", FormatCategory::kBinary},
    {"IEEER", FormatCategory::kBinary},
    {"IS8601DA", FormatCategory::kDate},
    {"IS8601DN", FormatCategory::kDatetime},
    {"IS8601DT", FormatCategory::kDatetime},
    {"IS8601DZ", FormatCategory::kDatetime},
    {"IS8601LZ", FormatCategory::kTime},
    {"IS8601TM", FormatCategory::kTime},
    {"IS8601TZ", FormatCategory::kTime},
    {"ITADFDD", FormatCategory::kDate},
    {"ITADFDE", FormatCategory::kDate},
    {"ITADFDN", FormatCategory::kDate},
    {"ITADFDT", FormatCategory::kDatetime},
    {"ITADFDWN", FormatCategory::kDate},
    {"ITADFMN", FormatCategory::kDate},
    {"ITADFMY", FormatCategory::kDate},
    {"ITADFWDX", FormatCategory::kDate},
    {"ITADFWKX", FormatCategory::kDate},
    {"JDATEMD", FormatCategory::kDate},
    {"JDATEMDW", FormatCategory::kDate},
    {"JDATEMNW", FormatCategory::kDate},
    {"JDATEMON", FormatCategory::kDate},
    {"JDATEQRW", FormatCategory::kDate},
    {"JDATEQTR", FormatCategory::kDate},
    {"JDATESEM", FormatCategory::kDate},
    {"JDATESMW", FormatCategory::kDate},
    {"JDATEWK", FormatCategory::kDate},
    {"JDATEYDW", FormatCategory::kDate},
    {"JDATEYM", FormatCategory::kDate},
    {"JDATEYMD", FormatCategory::kDate},
    {"JDATEYMW", FormatCategory::kDate},
    {"JDATEYT", FormatCategory::kDatetime},
    {"JDATEYTW", FormatCategory::kDatetime},
    {"JNENGO", FormatCategory::kDate},
    {"JNENGOT", FormatCategory::kDatetime},
    {"JNENGOTW", FormatCategory::kDatetime},
    {"JNENGOW", FormatCategory::kDate},
    {"JTIMEH", FormatCategory::kTime},
    {"JTIMEHM", FormatCategory::kTime},
    {"JTIMEHMS", FormatCategory::kTime},
    {"JTIMEHW", FormatCategory::kTime},
    {"JTIMEMW", FormatCategory::kTime},
    {"JTIMESW", FormatCategory::kTime},
    {"JULDATE", FormatCategory::kDate},
    {"JULDAY", FormatCategory::kDate},
    {"JULIAN", FormatCategory::kDate},
    {"LOGMATUR", FormatCategory::kStat},
    {"LOGPROB", FormatCategory::kStat},
    {"MACDFDD", FormatCategory::kDate},
    {"MACDFDE", FormatCategory::kDate},
    {"MACDFDN", FormatCategory::kDate},
    {"MACDFDT", FormatCategory::kDatetime},
    {"MACDFDWN", FormatCategory::kDate},
    {"MACDFMN", FormatCategory::kDate},
    {"MACDFMY", FormatCategory::kDate},
    {"MACDFWDX", FormatCategory::kDate},
    {"MACDFWKX", FormatCategory::kDate},
    {"MATURITY", FormatCategory::kStat},
    {"MDYAMPM", FormatCategory::kDatetime},
    {"MINGUO", FormatCategory::kDate},
    {"MMDDYY", FormatCategory::kDate},
    {"MMDDYYB", FormatCategory::kDate},
    {"MMDDYYC", FormatCategory::kDate},
    {"MMDDYYD", FormatCategory::kDate},
    {"MMDDYYN", FormatCategory::kDate},
    {"MMDDYYP", FormatCategory::kDate},
    {"MMDDYYS", FormatCategory::kDate},
    {"MMSS", FormatCategory::kTime},
    {"MMYY", FormatCategory::kDate},
    {"MMYYC", FormatCategory::kDate},
    {"MMYYD", FormatCategory::kDate},
    {"MMYYN", FormatCategory::kDate},
    {"MMYYP", FormatCategory::kDate},
    {"MMYYS", FormatCategory::kDate},
    {"MONNAME", FormatCategory::kDate},
    {"MONTH", FormatCategory::kDate},
    {"MONYY", FormatCategory::kDate},
    {"MRB", FormatCategory::kBinary},
    {"MSEC", FormatCategory::kSmf},
    {"ND8601DA", FormatCategory::kDate},
    {"ND8601DN", FormatCategory::kDatetime},
    {"ND8601DT", FormatCategory::kDatetime},
    {"ND8601DZ", FormatCategory::kDatetime},
    {"ND8601TM", FormatCategory::kTime},
    {"ND8601TZ", FormatCategory::kTime},
    {"NEGPAREN", FormatCategory::kNum},
    {"NENGO", FormatCategory::kDate},
    {"NLBEST", FormatCategory::kNum},
    {"NLD", FormatCategory::kNum},
    {"NLDATE", FormatCategory::kDate},
    {"NLDATEL", FormatCategory::kDate},
    {"NLDATEM", FormatCategory::kDate},
    {"NLDATEMD", FormatCategory::kDate},
    {"NLDATEMDL", FormatCategory::kDate},
    {"NLDATEMDM", FormatCategory::kDate},
    {"NLDATEMDS", FormatCategory::kDate},
    {"NLDATEMN", FormatCategory::kDate},
    {"NLDATES", FormatCategory::kDate},
    {"NLDATEW", FormatCategory::kDate},
    {"NLDATEWN", FormatCategory::kDate},
    {"NLDATEYM", FormatCategory::kDate},
    {"NLDATEYML", FormatCategory::kDate},
    {"NLDATEYMM", FormatCategory::kDate},
    {"NLDATEYMS", FormatCategory::kDate},
    {"NLDATEYQ", FormatCategory::kDate},
    {"NLDATEYQL", FormatCategory::kDate},
    {"NLDATEYQM", FormatCategory::kDate},
    {"NLDATEYQS", FormatCategory::kDate},
    {"NLDATEYR", FormatCategory::kDate},
    {"NLDATEYW", FormatCategory::kDate},
    {"NLDATM", FormatCategory::kDatetime},
    {"NLDATMAP", FormatCategory::kDatetime},
    {"NLDATMDT", FormatCategory::kDatetime},
    {"NLDATML", FormatCategory::kDatetime},
    {"NLDATMM", FormatCategory::kDatetime},
    {"NLDATMMD", FormatCategory::kDatetime},
    {"NLDATMMDL", FormatCategory::kDatetime},
    {"NLDATMMDM", FormatCategory::kDatetime},
    {"NLDATMMDS", FormatCategory::kDatetime},
    {"NLDATMMN", FormatCategory::kDatetime},
    {"NLDATMS", FormatCategory::kDatetime},
    {"NLDATMTM", FormatCategory::kDatetime},
    {"NLDATMTZ", FormatCategory::kDatetime},
    {"NLDATMW", FormatCategory::kDatetime},
    {"NLDATMWN", FormatCategory::kDatetime},
    {"NLDATMWZ", FormatCategory::kDatetime},
    {"NLDATMYM", FormatCategory::kDatetime},
    {"NLDATMYML", FormatCategory::kDatetime},
    {"NLDATMYMM", FormatCategory::kDatetime},
    {"NLDATMYMS", FormatCategory::kDatetime},
    {"NLDATMYQ", FormatCategory::kDatetime},
    {"NLDATMYQL", FormatCategory::kDatetime},
    {"NLDATMYQM", FormatCategory::kDatetime},
    {"NLDATMYQS", FormatCategory::kDatetime},
    {"NLDATMYR", FormatCategory::kDatetime},
    {"NLDATMYW", FormatCategory::kDatetime},
    {"NLDATMZ", FormatCategory::kDatetime},
    {"NLDDFDD", FormatCategory::kDate},
    {"NLDDFDE", FormatCategory::kDate},
    {"NLDDFDN", FormatCategory::kDate},
    {"NLDDFDT", FormatCategory::kDatetime},
    {"NLDDFDWN", FormatCategory::kDate},
    {"NLDDFMN", FormatCategory::kDate},
    {"NLDDFMY", FormatCategory::kDate},
    {"NLDDFWDX", FormatCategory::kDate},
    {"NLDDFWKX", FormatCategory::kDate},
    {"NLMNIAED", FormatCategory::kCurr},
    {"NLMNIAUD", FormatCategory::kCurr},
    {"NLMNIBGN", FormatCategory::kCurr},
    {"NLMNIBRL", FormatCategory::kCurr},
    {"NLMNICAD", FormatCategory::kCurr},
    {"NLMNICHF", FormatCategory::kCurr},
    {"NLMNICNY", FormatCategory::kCurr},
    {"NLMNICZK", FormatCategory::kCurr},
    {"NLMNIDKK", FormatCategory::kCurr},
    {"NLMNIEEK", FormatCategory::kCurr},
    {"NLMNIEGP", FormatCategory::kCurr},
    {"NLMNIEUR", FormatCategory::kCurr},
    {"NLMNIGBP", FormatCategory::kCurr},
    {"NLMNIHKD", FormatCategory::kCurr},
    {"NLMNIHRK", FormatCategory::kCurr},
    {"NLMNIHUF", FormatCategory::kCurr},
    {"NLMNIIDR", FormatCategory::kCurr},
    {"NLMNIILS", FormatCategory::kCurr},
    {"NLMNIINR", FormatCategory::kCurr},
    {"NLMNIJPY", FormatCategory::kCurr},
    {"NLMNIKRW", FormatCategory::kCurr},
    {"NLMNILTL", FormatCategory::kCurr},
    {"NLMNILVL", FormatCategory::kCurr},
    {"NLMNIMOP", FormatCategory::kCurr},
    {"NLMNIMXN", FormatCategory::kCurr},
    {"NLMNIMYR", FormatCategory::kCurr},
    {"NLMNINOK", FormatCategory::kCurr},
    {"NLMNINZD", FormatCategory::kCurr},
    {"NLMNIPLN", FormatCategory::kCurr},
    {"NLMNIROL", FormatCategory::kCurr},
    {"NLMNIRUB", FormatCategory::kCurr},
    {"NLMNIRUR", FormatCategory::kCurr},
    {"NLMNISEK", FormatCategory::kCurr},
    {"NLMNISGD", FormatCategory::kCurr},
    {"NLMNISKK", FormatCategory::kCurr},
    {"NLMNITHB", FormatCategory::kCurr},
    {"NLMNITRY", FormatCategory::kCurr},
    {"NLMNITWD", FormatCategory::kCurr},
    {"NLMNIUSD", FormatCategory::kCurr},
    {"NLMNIZAR", FormatCategory::kCurr},
    {"NLMNLAED", FormatCategory::kCurr},
    {"NLMNLAUD", FormatCategory::kCurr},
    {"NLMNLBGN", FormatCategory::kCurr},
    {"NLMNLBRL", FormatCategory::kCurr},
    {"NLMNLCAD", FormatCategory::kCurr},
    {"NLMNLCHF", FormatCategory::kCurr},
    {"NLMNLCNY", FormatCategory::kCurr},
    {"NLMNLCZK", FormatCategory::kCurr},
    {"NLMNLDKK", FormatCategory::kCurr},
    {"NLMNLEEK", FormatCategory::kCurr},
    {"NLMNLEGP", FormatCategory::kCurr},
    {"NLMNLEUR", FormatCategory::kCurr},
    {"NLMNLGBP", FormatCategory::kCurr},
    {"NLMNLHKD", FormatCategory::kCurr},
    {"NLMNLHRK", FormatCategory::kCurr},
    {"NLMNLHUF", FormatCategory::kCurr},
    {"NLMNLIDR", FormatCategory::kCurr},
    {"NLMNLILS", FormatCategory::kCurr},
    {"NLMNLINR", FormatCategory::kCurr},
    {"NLMNLJPY", FormatCategory::kCurr},
    {"NLMNLKRW", FormatCategory::kCurr},
    {"NLMNLLTL", FormatCategory::kCurr},
    {"NLMNLLVL", FormatCategory::kCurr},
    {"NLMNLMOP", FormatCategory::kCurr},
    {"NLMNLMXN", FormatCategory::kCurr},
    {"NLMNLMYR", FormatCategory::kCurr},
    {"NLMNLNOK", FormatCategory::kCurr},
    {"NLMNLNZD", FormatCategory::kCurr},
    {"NLMNLPLN", FormatCategory::kCurr},
    {"NLMNLROL", FormatCategory::kCurr},
    {"NLMNLRUB", FormatCategory::kCurr},
    {"NLMNLRUR", FormatCategory::kCurr},
    {"NLMNLSEK", FormatCategory::kCurr},
    {"NLMNLSGD", FormatCategory::kCurr},
    {"NLMNLSKK", FormatCategory::kCurr},
    {"NLMNLTHB", FormatCategory::kCurr},
    {"NLMNLTRY", FormatCategory::kCurr},
    {"NLMNLTWD", FormatCategory::kCurr},
    {"NLMNLUSD", FormatCategory::kCurr},
    {"NLMNLZAR", FormatCategory::kCurr},
    {"NLMNY", FormatCategory::kCurr},
    {"NLMNYI", FormatCategory::kCurr},
    {"NLNUM", FormatCategory::kNum},
    {"NLNUMI", FormatCategory::kNum},
    {"NLPCT", FormatCategory::kNum},
    {"NLPCTI", FormatCategory::kNum},
    {"NLPCTN", FormatCategory::kNum},
    {"NLPCTP", FormatCategory::kNum},
    {"NLPVALUE", FormatCategory::kNum},
    {"NLSTRMON", FormatCategory::kNum},
    {"NLSTRQTR", FormatCategory::kNum},
    {"NLSTRWK", FormatCategory::kNum},
    {"NLTIMAP", FormatCategory::kTime},
    {"NLTIME", FormatCategory::kTime},
    {"NORDFDD", FormatCategory::kDate},
    {"NORDFDE", FormatCategory::kDate},
    {"NORDFDN", FormatCategory::kDate},
    {"NORDFDT", FormatCategory::kDatetime},
    {"NORDFDWN", FormatCategory::kDate},
    {"NORDFMN", FormatCategory::kDate},
    {"NORDFMY", FormatCategory::kDate},
    {"NORDFWDX", FormatCategory::kDate},
    {"NORDFWKX", FormatCategory::kDate},
    {"NUMX", FormatCategory::kNum},
    {"OCTAL", FormatCategory::kNum},
    {"ODDSR", FormatCategory::kNum},
    {"PCPIB", FormatCategory::kBinary},
    {"PD", FormatCategory::kBinary},
    {"PDJULG", FormatCategory::kBinary},
    {"PDJULI", FormatCategory::kBinary},
    {"PDTIME", FormatCategory::kSmf},
    {"PERCENT", FormatCategory::kNum},
    {"PERCENTN", FormatCategory::kNum},
    {"PIB", FormatCategory::kBinary},
    {"PIBR", FormatCategory::kBinary},
    {"PK", FormatCategory::kBinary},
    {"POLDFDD", FormatCategory::kDate},
    {"POLDFDE", FormatCategory::kDate},
    {"POLDFDN", FormatCategory::kDate},
    {"POLDFDT", FormatCategory::kDatetime},
    {"POLDFDWN", FormatCategory::kDate},
    {"POLDFMN", FormatCategory::kDate},
    {"POLDFMY", FormatCategory::kDate},
    {"POLDFWDX", FormatCategory::kDate},
    {"POLDFWKX", FormatCategory::kDate},
    {"PTGDFDD", FormatCategory::kDate},
    {"PTGDFDE", FormatCategory::kDate},
    {"PTGDFDN", FormatCategory::kDate},
    {"PTGDFDT", FormatCategory::kDatetime},
    {"PTGDFDWN", FormatCategory::kDate},
    {"PTGDFMN", FormatCategory::kDate},
    {"PTGDFMY", FormatCategory::kDate},
    {"PTGDFWDX", FormatCategory::kDate},
    {"PTGDFWKX", FormatCategory::kDate},
    {"PUNCH", FormatCategory::kBinary},
    {"PVALUE", FormatCategory::kNum},
    {"QTR", FormatCategory::kDate},
    {"QTRR", FormatCategory::kDate},
    {"RB", FormatCategory::kBinary},
    {"RMFDUR", FormatCategory::kSmf},
    {"RMFSTAMP", FormatCategory::kSmf},
    {"ROMAN", FormatCategory::kNum},
    {"ROW", FormatCategory::kBinary},
    {"RSTDOCNY", FormatCategory::kNum},
    {"RSTDOCYY", FormatCategory::kNum},
    {"RSTDODB", FormatCategory::kDate},
    {"RSTDODN", FormatCategory::kCurr},
    {"RSTDODS", FormatCategory::kDate},
    {"RSTDOMN", FormatCategory::kDate},
    {"RSTDOMY", FormatCategory::kDate},
    {"RSTDONYN", FormatCategory::kNum},
    {"RSTDOPH", FormatCategory::kNum},
    {"RSTDOPNY", FormatCategory::kNum},
    {"RSTDOPYN", FormatCategory::kNum},
    {"RSTDOPYY", FormatCategory::kNum},
    {"RSTDOZP", FormatCategory::kNum},
    {"RUSDFDD", FormatCategory::kDate},
    {"RUSDFDE", FormatCategory::kDate},
    {"RUSDFDN", FormatCategory::kDate},
    {"RUSDFDT", FormatCategory::kDatetime},
    {"RUSDFDWN", FormatCategory::kDate},
    {"RUSDFMN", FormatCategory::kDate},
    {"RUSDFMY", FormatCategory::kDate},
    {"RUSDFWDX", FormatCategory::kDate},
    {"RUSDFWKX", FormatCategory::kDate},
    {"S370FF", FormatCategory::kBinary},
    {"S370FHEX", FormatCategory::kBinary},
    {"S370FIB", FormatCategory::kBinary},
    {"S370FIBU", FormatCategory::kBinary},
    {"S370FPD", FormatCategory::kBinary},
    {"S370FPDU", FormatCategory::kBinary},
    {"S370FPIB", FormatCategory::kBinary},
    {"S370FRB", FormatCategory::kBinary},
    {"S370FZD", FormatCategory::kBinary},
    {"S370FZDB", FormatCategory::kBinary},
    {"S370FZDL", FormatCategory::kBinary},
    {"S370FZDS", FormatCategory::kBinary},
    {"S370FZDT", FormatCategory::kBinary},
    {"S370FZDU", FormatCategory::kBinary},
    {"SHRSTAMP", FormatCategory::kSmf},
    {"SIZEK", FormatCategory::kNum},
    {"SIZEKB", FormatCategory::kNum},
    {"SIZEKMG", FormatCategory::kNum},
    {"SLODFDD", FormatCategory::kDate},
    {"SLODFDE", FormatCategory::kDate},
    {"SLODFDN", FormatCategory::kDate},
    {"SLODFDT", FormatCategory::kDatetime},
    {"SLODFDWN", FormatCategory::kDate},
    {"SLODFMN", FormatCategory::kDate},
    {"SLODFMY", FormatCategory::kDate},
    {"SLODFWDX", FormatCategory::kDate},
    {"SLODFWKX", FormatCategory::kDate},
    {"SMFSTAMP", FormatCategory::kSmf},
    {"SSN", FormatCategory::kNum},
    {"STIMER", FormatCategory::kTime},
    {"SVEDFDD", FormatCategory::kDate},
    {"SVEDFDE", FormatCategory::kDate},
    {"SVEDFDN", FormatCategory::kDate},
    {"SVEDFDT", FormatCategory::kDatetime},
    {"SVEDFDWN", FormatCategory::kDate},
    {"SVEDFMN", FormatCategory::kDate},
    {"SVEDFMY", FormatCategory::kDate},
    {"SVEDFWDX", FormatCategory::kDate},
    {"SVEDFWKX", FormatCategory::kDate},
    {"TIME", FormatCategory::kTime},
    {"TIMEAMPM", FormatCategory::kTime},
    {"TOD", FormatCategory::kTime},
    {"TODSTAMP", FormatCategory::kSmf},
    {"TRAILSGN", FormatCategory::kNum},
    {"TU", FormatCategory::kSmf},
    {"TWMDY", FormatCategory::kDatetime},
    {"UNXEPOCH", FormatCategory::kDatetime},
    {"VAXRB", FormatCategory::kBinary},
    {"VMSZN", FormatCategory::kBinary},
    {"WEEKDATE", FormatCategory::kDate},
    {"WEEKDATX", FormatCategory::kDate},
    {"WEEKDAY", FormatCategory::kDate},
    {"WEEKU", FormatCategory::kDate},
    {"WEEKV", FormatCategory::kDate},
    {"WEEKW", FormatCategory::kDate},
    {"WORDDATE", FormatCategory::kDate},
    {"WORDDATX", FormatCategory::kDate},
    {"WORDF", FormatCategory::kNum},
    {"WORDS", FormatCategory::kNum},
    {"XYYMMDD", FormatCategory::kDate},
    {"YEAR", FormatCategory::kDate},
    {"YEN", FormatCategory::kCurr},
    {"YMDDTTM", FormatCategory::kDatetime},
    {"YYMM", FormatCategory::kDate},
    {"YYMMC", FormatCategory::kDate},
    {"YYMMD", FormatCategory::kDate},
    {"YYMMDD", FormatCategory::kDate},
    {"YYMMDDB", FormatCategory::kDate},
    {"YYMMDDC", FormatCategory::kDate},
    {"YYMMDDD", FormatCategory::kDate},
    {"YYMMDDN", FormatCategory::kDate},
    {"YYMMDDP", FormatCategory::kDate},
    {"YYMMDDS", FormatCategory::kDate},
    {"YYMMN", FormatCategory::kDate},
    {"YYMMP", FormatCategory::kDate},
    {"YYMMS", FormatCategory::kDate},
    {"YYMON", FormatCategory::kDate},
    {"YYQ", FormatCategory::kDate},
    {"YYQC", FormatCategory::kDate},
    {"YYQD", FormatCategory::kDate},
    {"YYQN", FormatCategory::kDate},
    {"YYQP", FormatCategory::kDate},
    {"YYQR", FormatCategory::kDate},
    {"YYQRC", FormatCategory::kDate},
    {"YYQRD", FormatCategory::kDate},
    {"YYQRN", FormatCategory::kDate},
    {"YYQRP", FormatCategory::kDate},
    {"YYQRS", FormatCategory::kDate},
    {"YYQS", FormatCategory::kDate},
    {"YYQZ", FormatCategory::kDate},
    {"YYWEEKU", FormatCategory::kDate},
    {"YYWEEKV", FormatCategory::kDate},
    {"YYWEEKW", FormatCategory::kDate},
    {"Z", FormatCategory::kNum},
    {"ZD", FormatCategory::kBinary},
    {"ZDB", FormatCategory::kBinary},
    {"ZDV", FormatCategory::kBinary},
};

// These values are the codes zfmttype returns. Character, currency, binary, SMF and stat formats
// all map to 0, which still differs from the -1 that zfmttype uses for a name it does not know.
constexpr int32_t category_code(FormatCategory c) {
    switch (c) {
        case FormatCategory::kNum: return 4;
        case FormatCategory::kDate: return 8;
        case FormatCategory::kTime: return 9;
        case FormatCategory::kDatetime: return 10;
        default: return 0;
    }
}

// Blank-padded equality: trailing blanks are insignificant.
template <class C>
bool padded_equal(const C* a, int32_t la, const C* b, int32_t lb) {
    // Compares over the longer of the two lengths and treats missing positions as blanks. Example:
    // "DATE" with length 4 against "DATE  " with length 6 compares blank with blank at indexes 4
    // and 5, so they are equal. "DATE" against "DATEX" fails at index 4. A name that is all blanks
    // equals an empty one.
    const int32_t n = la > lb ? la : lb;
    for (int32_t i = 0; i < n; ++i) {
        const C ca = i < la ? a[i] : C(' ');
        const C cb = i < lb ? b[i] : C(' ');
        if (ca != cb) return false;
    }
    return true;
}

// Category code of a format name: 4 num, 8 date, 9 time, 10 datetime, 0 other, -1 unknown.
template <class F>
int32_t zfmttype(const typename F::Char* name, int32_t length) {
    using C = typename F::Char;
    // A null name or a negative length counts as empty. With length 0, padded_equal never reads
    // name, so a null pointer is never dereferenced. An empty name only matches a row whose text
    // is all blanks.
    if (name == nullptr || length < 0) length = 0;
    // Linear scan of the whole catalogue; the sorted order is not used. Each row is first turned
    // into the flavour's character type by F::format_row_text, so the comparison runs in that
    // type. padded_equal compares characters exactly and does not fold the case of name.
    for (const FormatRow& row : fmtinfox) {
        // Zeroed buffer of kFormatNameRoom characters for the converted row text. Only the n
        // characters that format_row_text reports take part in the comparison.
        C text[kFormatNameRoom] = {};
        const int32_t n = F::format_row_text(row.name.data(), static_cast<int32_t>(row.name.size()),
                                             text, kFormatNameRoom);
        // The first matching row decides the category.
        if (padded_equal<C>(text, n, name, length)) return category_code(row.category);
    }
    // -1 means the name is not in the catalogue. Callers such as zfmtunits treat it like any code
    // other than 4, 8, 9 or 10.
    return -1;
}

// Turns a format name into a unit letter: numeric formats give 'o', date formats 'd', time and
// datetime formats 's'. Every other known category and every unknown name give 0. Example:
// "DATETIME" gives category 10, so 's'; "DOLLAR" gives 0, so 0. These letters match the units
// values that zintfmt tests on descriptors.
template <class F>
int32_t zfmtunits(const typename F::Char* name, int32_t length) {
    switch (zfmttype<F>(name, length)) {
        case 4: return 'o';
        case 8: return 'd';
        case 9:
        case 10: return 's';
        default: return 0;
    }
}

// Writes a format name and its widths. name must have room for text.size() characters; no
// terminator is written. Each width is raised to at least 1, so a width of 0 comes out as 1.
// Widths are not capped here, which is why zintfmp caps them itself.
template <class C>
void put_format(C* name, int16_t* name_length, int16_t* long_width, int16_t* short_width,
                std::string_view text, int32_t lw, int32_t sw) {
    for (size_t i = 0; i < text.size(); ++i) name[i] = C(text[i]);
    *name_length = static_cast<int16_t>(text.size());
    *long_width = static_cast<int16_t>(lw < 1 ? 1 : lw);
    *short_width = static_cast<int16_t>(sw < 1 ? 1 : sw);
}

// Whether a flavour's custom intervals always take their format from the
// table, whatever their units.
template <class F>
constexpr bool custom_format_first() {
    // The requires-expression checks whether the flavour declares kCustomFormatFirst. A flavour
    // without it, such as HostFlavour as shown, gets false.
    if constexpr (requires { F::kCustomFormatFirst; }) return F::kCustomFormatFirst;
    else return false;
}

// Default display format of an interval.
template <class F>
int32_t zintfmt(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width) {
    using C = typename F::Char;
    // Binds the four output pointers so that each case below only has to give the format text and
    // its two widths.
    auto put = [&](std::string_view text, int32_t lw, int32_t sw) {
        put_format<C>(name, name_length, long_width, short_width, text, lw, sw);
    };
    // A null descriptor, kIntNone, or any code above kIntCustom falls back to D with widths 9/7
    // and returns 1. This is the only nonzero return from zintfmt; every other path returns 0.
    if (d == nullptr || d->code == kIntNone || d->code > kIntCustom) {
        put("D", 9, 7);
        return 1;
    }
    // Units 'o' and 'u' get plain F with widths 6/4 whatever the interval code. The exception is a
    // kIntCustom interval in a flavour whose kCustomFormatFirst is true: it skips this and reaches
    // the custom lookup below.
    if ((d->units == 'o' || d->units == 'u') && !(custom_format_first<F>() && d->code == kIntCustom)) {
        put("F", 6, 4);
        return 0;
    }
    // dates chooses between the date format and its DT-prefixed datetime form. Example: kIntMonth
    // gives MONYY for units 'd' and DTMONYY for any other units that get this far.
    const bool dates = d->units == 'd';
    // A nonzero shift widens the minute and hour DATETIME widths. For quarters and years it
    // switches to MONYY-style formats instead.
    const bool shifted = d->shift != 0;
    switch (d->code) {
        // Sub-day codes ignore dates and always use DATETIME. Seconds use widths 16/16.
        case kIntSecond: put("DATETIME", 16, 16); break;
        // Minute uses 13/13 unshifted and 16/16 shifted.
        case kIntMinute: put("DATETIME", shifted ? 16 : 13, shifted ? 16 : 13); break;
        // Hour uses 10/10 unshifted and 13/13 shifted.
        case kIntHour: put("DATETIME", shifted ? 13 : 10, shifted ? 13 : 10); break;
        // These four day-level codes share DATE or DTDATE with widths 9/7.
        case kIntDay: case kIntWeekday: case kIntTenday: case kIntSemimonth:
            put(dates ? "DATE" : "DTDATE", 9, 7);
            break;
        // Week uses WEEKDATX or DTWKDATX with widths 17/15.
        case kIntWeek: put(dates ? "WEEKDATX" : "DTWKDATX", 17, 15); break;
        // kIntWeekV, the nine kIntR445/R454/R544 codes and kIntYearV all share WEEKV or DTWEEKV
        // with widths 9/7.
        case kIntWeekV:
        case kIntR445Mon: case kIntR454Mon: case kIntR544Mon:
        case kIntR445Qtr: case kIntR454Qtr: case kIntR544Qtr:
        case kIntR445Yr: case kIntR454Yr: case kIntR544Yr:
        case kIntYearV:
            put(dates ? "WEEKV" : "DTWEEKV", 9, 7);
            break;
        // An unshifted quarter uses YYQC or DTYYQC with widths 6/4. A shifted quarter uses MONYY
        // or DTMONYY with widths 7/5.
        case kIntQtr:
            if (!shifted) put(dates ? "YYQC" : "DTYYQC", 6, 4);
            else put(dates ? "MONYY" : "DTMONYY", 7, 5);
            break;
        // Month and semiyear always use MONYY or DTMONYY with widths 7/5, shifted or not.
        case kIntMonth: case kIntSemiyear: put(dates ? "MONYY" : "DTMONYY", 7, 5); break;
        // An unshifted year uses YEAR or DTYEAR with widths 4/2. A shifted year uses MONYY or
        // DTMONYY with widths 7/5.
        case kIntYear:
            if (!shifted) put(dates ? "YEAR" : "DTYEAR", 4, 2);
            else put(dates ? "MONYY" : "DTMONYY", 7, 5);
            break;
        // The outputs are cleared first, so if F::custom_format writes nothing, the caller gets an
        // empty name and zero widths. put_format is not used here, so those zeros are not raised
        // to 1.
        case kIntCustom: {
            *name_length = 0;
            *long_width = 0;
            *short_width = 0;
            // x is zero-filled before the descriptor is copied into x.interval, so any other
            // members of the flavour's Extended record start at zero.
            typename F::Extended x;
            std::memset(static_cast<void*>(&x), 0, sizeof(x));
            x.interval = *d;
            // A nonzero result from custom_format counts as failure. The code then retries once
            // with trailing digits and dots stripped from the name, multiplier 1 and shift 0.
            // Example: "MYINT2.3" with length 8 walks back over '3', '.' and '2' to k = 5, so the
            // retry looks up "MYINT".
            if (F::custom_format(&x, name, name_length, long_width, short_width) != 0) {
                // Once more without multiplier and shift.
                int32_t n = x.interval.name_length;
                // Only the first 21 characters of the name, and never a negative count, are
                // examined for a trailing digit or dot suffix.
                if (n > 21) n = 21;
                if (n < 0) n = 0;
                int32_t k = n;
                while (k > 0 && ((x.interval.name[k - 1] >= C('0') && x.interval.name[k - 1] <= C('9')) ||
                                 x.interval.name[k - 1] == C('.')))
                    --k;
                // The retry happens only if at least one character was stripped and something is
                // left. "12.5" strips down to k = 0, and "MYINT" has k = n, so neither is retried.
                // The retry's result is not checked.
                if (k > 0 && k < n) {
                    // Zeroes the stripped tail so the shortened name has no leftover characters
                    // after name_length.
                    for (int32_t i = k; i < n; ++i) x.interval.name[i] = C(0);
                    x.interval.name_length = static_cast<int16_t>(k);
                    x.interval.multiplier = 1;
                    x.interval.shift = 0;
                    F::custom_format(&x, name, name_length, long_width, short_width);
                }
            }
            // Called on every custom path, whether the lookup succeeded or failed, after the last
            // custom_format call on x.
            F::custom_release(&x);
            // name_length is set by the flavour's custom_format, so it is clamped into
            // 0..kFormatNameRoom here. The widths are left as the flavour wrote them.
            if (*name_length < 0) *name_length = 0;
            if (*name_length > kFormatNameRoom) *name_length = kFormatNameRoom;
            break;
        }
        // Any other code below kIntCustom gets DATE with widths 9/7 when dates, otherwise DATETIME
        // with widths 16/16.
        default: put(dates ? "DATE" : "DATETIME", dates ? 9 : 16, dates ? 7 : 16); break;
    }
    // Still returns 0 when both custom lookups failed. That failure shows only in what
    // custom_format left in the outputs, such as a zero name_length.
    return 0;
}

// The three sub-day codes that zintfmm, zintfmp and zintfmd refine into time-of-day formats. Every
// other code goes straight to zintfmt.
constexpr bool is_time_code(int32_t code) {
    return code == kIntSecond || code == kIntMinute || code == kIntHour;
}

// Works for any descriptor type with name and name_length. It compares against the ASCII letters
// 'D' and 'd', so it works for char and char32_t names alike.
template <class D>
bool name_starts_with_d(const D& d) {
    // A name starting with D or d makes zintfmp and zintfmd skip their refinement and use zintfmt.
    // zintfmm does not make this check.
    return d.name_length > 0 && (d.name[0] == 'D' || d.name[0] == 'd');
}

// Time-of-day refinement by one value.
template <class F>
int32_t zintfmm(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width, double x) {
    // Uses TIME when x is not missing and lies in [0, multiplier * 86400 + shift]. Example: hour
    // interval, multiplier 1, shift 0. x = 3600 gives TIME with widths 10/8; x = 90000 exceeds
    // 86400 and falls back to zintfmt, giving DATETIME 10/10. Negative or missing x, and units 'o'
    // or 'u', also fall back.
    if (d != nullptr && is_time_code(d->code) && d->units != 'o' && d->units != 'u' && !is_missing(x) &&
        x >= 0 && x <= double(d->multiplier) * 86400.0 + double(d->shift)) {
        // The long width grows from 10 to 13 with a nonzero shift; the short width is always 8.
        const int32_t lw = d->shift != 0 ? 13 : 10;
        put_format<typename F::Char>(name, name_length, long_width, short_width, "TIME", lw, 8);
        return 0;
    }
    return zintfmt<F>(d, name, name_length, long_width, short_width);
}

// Time-of-day refinement by a span of values.
template <class F>
int32_t zintfmp(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width, double a, double b) {
    // Falls back to zintfmt unless this is a sub-day interval with time units, a name not starting
    // with D, and both values present. a must also lie in [0, 2 * (multiplier * 86400 + shift)];
    // the negated comparisons also reject NaN. b is only checked for missing, not for range.
    if (d == nullptr || !is_time_code(d->code) || d->units == 'o' || d->units == 'u' ||
        name_starts_with_d(*d) || is_missing(a) || is_missing(b) || !(a >= 0) ||
        !(a <= 2.0 * (double(d->multiplier) * 86400.0 + double(d->shift))))
        return zintfmt<F>(d, name, name_length, long_width, short_width);
    // n is the interval count from a to b as the flavour's intck gives it. s is seconds per unit,
    // so s * n * m is the span in seconds.
    const double n = F::intck(d, a, b);
    const double s = d->code == kIntHour ? 3600.0 : d->code == kIntMinute ? 60.0 : 1.0;
    const double m = double(d->multiplier);
    // Example: minute interval, multiplier 5, n = 30. The span is 60 * 30 * 5 = 9000 seconds, so
    // minutes = 150 and hours = 2.
    const double minutes = std::floor(s * n * m / 60.0);
    const double hours = std::floor(s * n * m / 3600.0);
    // dm and dh are the digit counts of minutes and hours minus one. A zero or negative value
    // gives 0 without calling log10. In the example above, dm = 2 and dh = 0.
    const int32_t dm = minutes > 0 ? trunc32(std::floor(std::log10(minutes))) : 0;
    const int32_t dh = hours > 0 ? trunc32(std::floor(std::log10(hours))) : 0;
    // few means at most 1000 intervals. A NaN count also counts as few, because the comparison
    // with 1000 is false.
    const bool few = !(n > 1000);
    // Caps widths at 20. put_format then lifts any 0 to 1, so HOUR with dh = 0 comes out with
    // widths 1/1.
    auto cap = [](int32_t v) { return v > 20 ? 20 : v; };
    using C = typename F::Char;
    if (d->code == kIntHour) {
        // Hours: with few intervals, HHMM with long width dh + 3 and short width dh. Example: 250
        // hours gives dh = 2, so HHMM 5/2. With many intervals, HOUR with dh for both widths.
        if (few) put_format<C>(name, name_length, long_width, short_width, "HHMM", cap(dh + 3), cap(dh));
        else put_format<C>(name, name_length, long_width, short_width, "HOUR", cap(dh), cap(dh));
    } else if (d->code == kIntMinute) {
        // Minutes use the hour digit count when there are many intervals or at least 100 hours,
        // otherwise the minute digit count. In the example above, dh = 0 and few is true, so w =
        // dm + 3 = 5 and the result is HHMM 5/5.
        const int32_t w = (!few || dh > 1) ? dh + 3 : dm + 3;
        put_format<C>(name, name_length, long_width, short_width, "HHMM", cap(w), cap(w));
    } else if (!few || dh > 1) {
        put_format<C>(name, name_length, long_width, short_width, "TIME", cap(dh + 6), cap(dh + 6));
    } else {
        // MMSS widens to dm + 3 only when minutes reach 100. Otherwise the width is 5; for
        // example, 90 minutes gives dm = 1 and so width 5.
        const int32_t w = dm > 1 ? dm + 3 : 5;
        put_format<C>(name, name_length, long_width, short_width, "MMSS", cap(w), cap(w));
    }
    // Every refined path returns 0.
    return 0;
}

// Time-of-day refinement by the multiplier.
template <class F>
int32_t zintfmd(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width) {
    using C = typename F::Char;
    // Same guard as zintfmp without the value checks. The choice below depends only on the code
    // and the multiplier.
    if (d == nullptr || !is_time_code(d->code) || d->units == 'o' || d->units == 'u' ||
        name_starts_with_d(*d))
        return zintfmt<F>(d, name, name_length, long_width, short_width);
    // A zero or negative multiplier takes the first branch of each case below.
    const int32_t m = d->multiplier;
    // Returns 0 so that each case can return put(...) directly and skip the fallback.
    auto put = [&](std::string_view text, int32_t lw, int32_t sw) {
        put_format<C>(name, name_length, long_width, short_width, text, lw, sw);
        return 0;
    };
    switch (d->code) {
        // Hours: multiplier below 5 gives HHMM 10/8, 5 to 23 gives HHMM 11/8, and 24 or more falls
        // through to zintfmt, which gives DATETIME.
        case kIntHour:
            if (m < 5) return put("HHMM", 10, 8);
            if (m <= 23) return put("HHMM", 11, 8);
            break;
        // Minutes: below 16 gives HHMM 6/5, 16 to 60 gives 7/5, and 61 to 1439 gives 7/6. Example:
        // multiplier 30 gives HHMM 7/5; 1440 or more falls through.
        case kIntMinute:
            if (m < 16) return put("HHMM", 6, 5);
            if (m <= 60) return put("HHMM", 7, 5);
            if (m < 1440) return put("HHMM", 7, 6);
            break;
        // kIntSecond: below 6 gives MMSS 5/5, 6 to 15 gives MMSS 6/5, and up to 86399 gives TIME
        // 8/5. 86400 or more falls through.
        default:
            if (m < 6) return put("MMSS", 5, 5);
            if (m < 16) return put("MMSS", 6, 5);
            if (m <= 86399) return put("TIME", 8, 5);
            break;
    }
    // Multipliers beyond each range get the general default, as if no refinement had been asked
    // for.
    return zintfmt<F>(d, name, name_length, long_width, short_width);
}

}  // namespace kalends::interval::detail
