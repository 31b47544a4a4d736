// The nine functions as external routines of the engine's UDR plugin, beside the legacy entry
// points of Exports.cpp. A database declares them with CREATE FUNCTION ... EXTERNAL NAME
// 'vendrafn.so!<entry>' ENGINE UDR (db/schema/functions_udr.sql). The engine calls a UDR
// without the signal-handler set-up it puts around every legacy call, and it passes values in
// messages: each field followed by a 16-bit null flag, laid out with the fields' natural
// alignment, which the structs below mirror.
//
// A NULL argument counts as zero or as the empty string, as in the legacy form, and no result
// is NULL, so both forms answer every call alike.

#include "FnCore.h"

#include <algorithm>
#include <cstring>
#include <firebird/Interface.h>
#include <span>
#include <string_view>

using namespace Firebird;
using namespace vendra::fn;

namespace {

struct FieldFormat {
    unsigned type;
    unsigned length; // in bytes
    unsigned charSet = 0;
};

// The library's texts are single-byte Windows-1251, whatever the database's default
// character set: the engine converts to and from it, so a length in bytes is one in
// characters and no character is cut in two.
constexpr unsigned Win1251 = 52;
constexpr const char* Win1251Name = "WIN1251";

// The low bit of a type marks the field as nullable.
constexpr FieldFormat textFormat(unsigned characters) {
    return {SQL_VARYING + 1, characters, Win1251};
}
constexpr FieldFormat kTime{SQL_TYPE_TIME + 1, sizeof(ISC_TIME)};
constexpr FieldFormat kDate{SQL_TYPE_DATE + 1, sizeof(ISC_DATE)};
constexpr FieldFormat kInteger{SQL_LONG + 1, sizeof(ISC_LONG)};
constexpr FieldFormat kDouble{SQL_DOUBLE + 1, sizeof(double)};

template <typename T> T orZero(T value, ISC_SHORT null) {
    return null ? T{} : value;
}

// A message of one field.
template <typename T, FieldFormat Format> struct ScalarMessage {
    static constexpr FieldFormat format[] = {Format};
    T value;
    ISC_SHORT null;

    T valueOrZero() const { return orZero(value, null); }
    void set(T result) {
        value = result;
        null = 0;
    }
};
using TimeMessage = ScalarMessage<ISC_TIME, kTime>;
using DateMessage = ScalarMessage<ISC_DATE, kDate>;
using IntegerMessage = ScalarMessage<ISC_LONG, kInteger>;
using DoubleMessage = ScalarMessage<double, kDouble>;

// A VARCHAR field of N Windows-1251 characters with its null flag.
template <unsigned N> struct TextMessage {
    static constexpr FieldFormat format[] = {textFormat(N)};
    ISC_USHORT length;
    char str[N];
    ISC_SHORT null;

    std::string_view view() const {
        return null ? std::string_view() : std::string_view(str, length);
    }
    void set(std::string_view text) {
        length = static_cast<ISC_USHORT>(std::min<std::size_t>(text.size(), N));
        std::memcpy(str, text.data(), length);
        null = 0;
    }
};

struct RoundMinutesIn {
    static constexpr FieldFormat format[] = {kTime, kInteger};
    ISC_TIME duration;
    ISC_SHORT durationNull;
    ISC_LONG threshold;
    ISC_SHORT thresholdNull;
};

struct SummaLogIn {
    static constexpr FieldFormat format[] = {kTime, kDouble, kDouble, kInteger, kInteger};
    ISC_TIME duration;
    ISC_SHORT durationNull;
    double rate;
    ISC_SHORT rateNull;
    double surcharge;
    ISC_SHORT surchargeNull;
    ISC_LONG mode;
    ISC_SHORT modeNull;
    ISC_LONG threshold;
    ISC_SHORT thresholdNull;
};

void describe(ThrowStatusWrapper* status, IMetadataBuilder* builder,
              std::span<const FieldFormat> fields) {
    for (unsigned i = 0; i < fields.size(); ++i) {
        builder->setType(status, i, fields[i].type);
        builder->setLength(status, i, fields[i].length);
        if (fields[i].charSet)
            builder->setCharSet(status, i, fields[i].charSet);
    }
}

void deleteAllSignsBody(const TextMessage<1024>& in, TextMessage<1024>& out) {
    out.set(deleteAllSigns(in.view()));
}

void formatPhoneBody(const TextMessage<255>& in, TextMessage<255>& out) {
    out.set(formatPhone(in.view()));
}

void secondsToTimeStringBody(const IntegerMessage& in, TextMessage<32>& out) {
    out.set(secondsToTimeString(in.valueOrZero()));
}

void timeHourArrayBody(const TimeMessage& in, TextMessage<11>& out) {
    out.set(timeHourLabel(in.valueOrZero()));
}

void summaLogBody(const SummaLogIn& in, DoubleMessage& out) {
    out.set(summaLog(orZero(in.duration, in.durationNull), orZero(in.rate, in.rateNull),
                     orZero(in.surcharge, in.surchargeNull), orZero(in.mode, in.modeNull),
                     orZero(in.threshold, in.thresholdNull)));
}

void timeToRoundMinutesBody(const RoundMinutesIn& in, IntegerMessage& out) {
    out.set(timeToRoundMinutes(orZero(in.duration, in.durationNull),
                               orZero(in.threshold, in.thresholdNull)));
}

void timeToSecondsBody(const TimeMessage& in, IntegerMessage& out) {
    out.set(timeToSeconds(in.valueOrZero()));
}

void dateToPeriodDateBody(const DateMessage& in, DateMessage& out) {
    out.set(periodDate(in.valueOrZero()));
}

void signBody(const DoubleMessage& in, IntegerMessage& out) {
    out.set(sign(in.valueOrZero()));
}

// The functions keep no state, so one routine object serves every declaration and call.
template <typename In, typename Out, void (*Body)(const In&, Out&)>
class Routine final : public IExternalFunctionImpl<Routine<In, Out, Body>, ThrowStatusWrapper> {
public:
    void dispose() override {}
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char* name, unsigned size) override {
        std::strncpy(name, Win1251Name, size);
    }
    void execute(ThrowStatusWrapper*, IExternalContext*, void* in, void* out) override {
        Body(*static_cast<const In*>(in), *static_cast<Out*>(out));
    }
};

template <typename In, typename Out, void (*Body)(const In&, Out&)>
class Factory final : public IUdrFunctionFactoryImpl<Factory<In, Out, Body>, ThrowStatusWrapper> {
public:
    void dispose() override {}
    void setup(ThrowStatusWrapper* status, IExternalContext*, IRoutineMetadata*,
               IMetadataBuilder* inBuilder, IMetadataBuilder* outBuilder) override {
        describe(status, inBuilder, In::format);
        describe(status, outBuilder, Out::format);
    }
    IExternalFunction* newItem(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*) override {
        return &routine_;
    }

private:
    Routine<In, Out, Body> routine_;
};

Factory<TextMessage<1024>, TextMessage<1024>, deleteAllSignsBody> deleteAllSignsFactory;
Factory<TextMessage<255>, TextMessage<255>, formatPhoneBody> formatPhoneFactory;
Factory<IntegerMessage, TextMessage<32>, secondsToTimeStringBody> secondsToTimeStringFactory;
Factory<TimeMessage, TextMessage<11>, timeHourArrayBody> timeHourArrayFactory;
Factory<SummaLogIn, DoubleMessage, summaLogBody> summaLogFactory;
Factory<RoundMinutesIn, IntegerMessage, timeToRoundMinutesBody> timeToRoundMinutesFactory;
Factory<TimeMessage, IntegerMessage, timeToSecondsBody> timeToSecondsFactory;
Factory<DateMessage, DateMessage, dateToPeriodDateBody> dateToPeriodDateFactory;
Factory<DoubleMessage, IntegerMessage, signBody> signFactory;

// The entry names are those of the legacy entry points.
struct Registration {
    const char* name;
    IUdrFunctionFactory* factory;
};
const Registration registrations[] = {
    {"DeleteAllSigns", &deleteAllSignsFactory},
    {"FormatPhone", &formatPhoneFactory},
    {"SecondsToTimeString", &secondsToTimeStringFactory},
    {"TimeHourArray", &timeHourArrayFactory},
    {"SummaLog", &summaLogFactory},
    {"TimeToRoundMinutes", &timeToRoundMinutesFactory},
    {"TimeToSeconds", &timeToSecondsFactory},
    {"DateToPeriodDate", &dateToPeriodDateFactory},
    {"Sign", &signFactory},
};

// The engine and the library tell each other through these flags which of them unloads
// first, so that neither touches the other's objects afterwards.
struct UnloadFlags {
    FB_BOOLEAN ours = FB_FALSE;
    FB_BOOLEAN* theirs = nullptr;
    ~UnloadFlags() {
        if (theirs && !ours)
            *theirs = FB_TRUE;
    }
};
UnloadFlags unloadFlags;

} // namespace

extern "C" FB_BOOLEAN* firebird_udr_plugin(IStatus* status, FB_BOOLEAN* theirUnloadFlag,
                                           IUdrPlugin* udrPlugin) {
    CheckStatusWrapper wrapper(status);
    for (const Registration& r : registrations) {
        udrPlugin->registerFunction(&wrapper, r.name, r.factory);
        if (wrapper.getState() & IStatus::STATE_ERRORS)
            break;
    }
    unloadFlags.theirs = theirUnloadFlag;
    return &unloadFlags.ours;
}
