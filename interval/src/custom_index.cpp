// Custom-interval index model, stepping, counting, seasons, raw lookup and
// format, over the table loaded into the descriptor.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "custom_internal.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/shell.h"

namespace kalends::interval::custom {

namespace {

bool is(double x, char letter) {
    return is_missing(x) && __builtin_bit_cast(uint64_t, x) == missing_bits(letter);
}
double dot(char letter) { return special_missing(letter); }
double less_one(double x) { return is_missing(x) ? missing() : x - 1; }
double plus_one(double x) { return is_missing(x) ? missing() : x + 1; }

// The table of d, loaded into it on first use; null when none can be had.
const CustomIntervalTable* table_of(ExtendedIntervalDescriptor* d) {
    if (d == nullptr) return nullptr;
    if (d->custom_table == nullptr) {
        const int32_t status = zcustLoad(&d->interval, &d->custom_table);
        if (status < 0) xprrlog(0, static_cast<uint32_t>(status));
    }
    return d->custom_table;
}

struct Rows {
    const CustomIntervalTable* t;
    int64_t n() const { return t->rows; }
    bool has_end() const { return t->end != nullptr; }
    bool has_season() const { return t->season != nullptr; }
    double B(int64_t r) const { return t->begin[r - 1]; }
    double E(int64_t r) const { return t->end[r - 1]; }
    double S(int64_t r) const { return t->season != nullptr ? t->season[r - 1] : missing(); }
};

struct Values {
    double begin = missing(), end = missing(), season = missing();
};

int32_t grouping(const ExtendedIntervalDescriptor* d, int64_t* g, int64_t* f) {
    *g = std::max<int64_t>(1, d->interval.multiplier);
    *f = d->interval.shift;
    return (*f >= *g || *f < 0) ? -1 : 0;
}

int32_t get_index(ExtendedIntervalDescriptor* d, Values* v, double k) {
    *v = Values{};
    if (is_missing(k) && !is(k, 'L')) return -1;
    const CustomIntervalTable* t = table_of(d);
    if (t == nullptr) return -1;
    int64_t g = 0, f = 0;
    if (grouping(d, &g, &f) != 0) return -1;
    const Rows rows{t};
    const int64_t n = rows.n(), h = rows.has_end() ? 1 : 0;
    int64_t kk = 0;
    if (is(k, 'L')) kk = g == 1 ? n : static_cast<int64_t>(std::ceil(static_cast<double>(n - f) / static_cast<double>(g)));
    else if (std::fabs(k) > 4.0e18) return -1;
    else kk = trunc64(k);
    if (kk < 0 || kk > n + 2) return -1;
    const int64_t l = g * (kk - 1) + f + 1, m = g * kk + f;
    const int64_t c = (n + h) - ((n + h - f - 1) % g);
    if (kk >= 1) {
        if (l < c) {
            if (!(l >= 1 && m <= n && n >= 1)) return -1;
            v->begin = rows.B(l);
            if (rows.has_end()) v->end = rows.E(m);
            else if (m + 1 <= n) v->end = less_one(rows.B(m + 1));
            if (g == 1 && rows.has_season()) v->season = rows.S(l);
        } else if (l <= c + g - 1) {
            const int64_t r = l > n ? c : l;
            if (r > n) {
                if (n < 1) return -1;
                v->begin = rows.has_end() ? plus_one(rows.E(n)) : rows.B(n);
            } else if (r < 0) {
                return -1;
            } else if (r == 0) {
                if (n < 1) return -1;
                v->begin = dot('M');
            } else {
                v->begin = rows.B(r);
                if (g == 1 && r == n && rows.has_season()) v->season = rows.S(n);
            }
            v->end = dot('I');
        } else {
            return -1;
        }
        return 0;
    }
    if (f == 0) {
        if (n < 1) return -1;
        v->end = less_one(rows.B(1));
    } else {
        if (f > n) return -1;
        if (f == n) v->end = rows.has_end() ? rows.E(n) : dot('I');
        else v->end = rows.has_end() ? rows.E(f) : less_one(rows.B(f + 1));
    }
    v->begin = dot('M');
    return 0;
}

int32_t get_obs(ExtendedIntervalDescriptor* d, Values* v, double r) {
    *v = Values{};
    if (is_missing(r) && !is(r, 'L')) return -1;
    const CustomIntervalTable* t = table_of(d);
    if (t == nullptr) return -1;
    const Rows rows{t};
    const int64_t n = rows.n();
    int64_t k = 0;
    if (is(r, 'L')) k = n;
    else if (std::fabs(r) > 4.0e18) return -1;
    else k = trunc64(r);
    if (k < 1 || k > n) return -1;
    v->begin = rows.B(k);
    v->season = rows.S(k);
    if (rows.has_end()) v->end = rows.E(k);
    else if (k < n) v->end = is_missing(rows.B(k + 1)) ? rows.B(k + 1) : rows.B(k + 1) - 1;
    else v->end = dot('I');
    return 0;
}

int32_t find_index(ExtendedIntervalDescriptor* d, double* index, Values* v, double x) {
    *index = missing();
    *v = Values{};
    if (is(x, 'F')) {
        const int32_t r = get_index(d, v, 1);
        if (r == 0) *index = 1;
        return r;
    }
    if (is(x, 'M')) {
        const int32_t r = get_index(d, v, 0);
        if (r == 0) *index = 0;
        return r;
    }
    if (is(x, 'L')) {
        Values last;
        if (get_obs(d, &last, dot('L')) != 0) return -1;
        x = last.begin;
    } else if (is_missing(x)) {
        return -1;
    }
    const CustomIntervalTable* t = table_of(d);
    if (t == nullptr) return -1;
    int64_t g = 0, f = 0;
    if (grouping(d, &g, &f) != 0) return -1;
    const Rows rows{t};
    const int64_t n = rows.n();
    int64_t raw = -1, v_row = -1, b_row = -1;
    double e = missing(), c = missing();
    if (rows.has_end()) {
        if (n < 1) return -1;
        for (int64_t u = 1; u <= n; ++u) {
            const double B = rows.B(u), E = rows.E(u);
            if (is_missing(e) && !is_missing(B)) { e = B; v_row = u; }
            if (!is_missing(E)) { c = E; b_row = u; }
            if (raw < 0 && !is_missing(B) && !is_missing(E) && B <= x && x <= E) {
                raw = u;
                *v = Values{B, E, rows.S(u)};
                break;
            }
        }
    } else {
        if (n < 2) return -1;
        double end = missing();
        for (int64_t u = 1; u <= n - 1; ++u) {
            const double B = rows.B(u);
            if (!is_missing(rows.B(u + 1))) end = rows.B(u + 1) - 1;
            if (is_missing(e) && !is_missing(B)) { e = B; v_row = u; }
            if (!is_missing(end)) { c = end; b_row = u; }
            if (!is_missing(B) && !is_missing(end) && B <= x && x <= end) {
                raw = u;
                *v = Values{B, end, rows.S(u)};
                break;
            }
        }
    }
    if (raw < 0) {
        if (!is_missing(c) && x > c) {
            raw = b_row + 1;
            *v = Values{c + 1, dot('I'), missing()};
            if (!rows.has_end() && raw <= n) v->season = rows.S(raw);
        } else if (!is_missing(e) && x < e) {
            raw = v_row - 1;
            *v = Values{dot('M'), e - 1, v_row >= 2 ? rows.S(v_row - 1) : missing()};
        } else {
            return -1;
        }
    }
    if (g == 1) {
        *index = static_cast<double>(raw);
        return 0;
    }
    const double k = std::ceil(static_cast<double>(raw - f) / static_cast<double>(g));
    if (get_index(d, v, k) != 0) return -1;
    *index = k;
    return 0;
}

// The interval n from the one holding x (Values of the failure: missing).
int32_t step(ExtendedIntervalDescriptor* d, double x, double n, Values* out) {
    Values v;
    double index = missing();
    *out = Values{};
    const bool none = is_missing(n) || n == 0;
    if (!is_missing(x)) {
        if (find_index(d, &index, &v, x) != 0) return -1;
        if (none) { *out = v; return 0; }
        return get_index(d, out, index + n);
    }
    if (is(x, 'F') || is(x, 'M')) {
        if (is_missing(n)) return -1;
        return get_index(d, out, (is(x, 'F') ? 1 : 0) + n);
    }
    if (is(x, 'L')) {
        if (find_index(d, &index, &v, x) != 0) return -1;
        if (none) { *out = v; return 0; }
        return get_index(d, out, index + n);
    }
    if (is(x, 'I')) {
        Values last;
        if (get_obs(d, &last, dot('L')) != 0) return -1;
        const double x2 = is(last.end, 'I') ? last.begin : plus_one(last.end);
        find_index(d, &index, &v, x2);
        if (none) { *out = v; return 0; }
        if (n > 0 || is_missing(index)) return -1;
        return get_index(d, out, index + n);
    }
    return -1;
}

int32_t range(ExtendedIntervalDescriptor* d, int32_t mode, double* first, int64_t* first_row, int32_t* first_source,
              double* last, int64_t* last_row, int32_t* last_source) {
    auto set = [](auto* p, auto v) { if (p != nullptr) *p = v; };
    set(first, missing()); set(last, missing());
    set(first_row, int64_t{-1}); set(last_row, int64_t{-1});
    set(first_source, 32); set(last_source, 32);
    if (d == nullptr) return -1;
    const CustomIntervalTable* t = table_of(d);
    if (t == nullptr) return -1;
    const int64_t n = t->rows;
    int32_t result = -1;
    if (mode <= 0) {
        result = -1;
        for (int64_t k = 1; k <= n; ++k) {
            Values v;
            if (get_obs(d, &v, static_cast<double>(k)) != 0) break;
            if (!is_missing(v.begin)) { set(first, v.begin); set(first_row, k); set(first_source, 66); result = 0; break; }
            if (!is_missing(v.end)) { set(first, v.end); set(first_row, k); set(first_source, 69); result = 0; break; }
        }
        if (mode < 0) return result;
    }
    result = -1;
    for (int64_t k = n; k >= 1; --k) {
        Values v;
        if (get_obs(d, &v, static_cast<double>(k)) != 0) break;
        if (!is_missing(v.end)) { set(last, v.end); set(last_row, k); set(last_source, 69); result = 0; break; }
        if (!is_missing(v.begin)) { set(last, v.begin); set(last_row, k); set(last_source, 66); result = 0; break; }
    }
    return result;
}

void put3(const Values& v, double* b, double* e, double* s) {
    if (b != nullptr) *b = v.begin;
    if (e != nullptr) *e = v.end;
    if (s != nullptr) *s = v.season;
}

double seasons_from_data_set(const IntervalDescriptor& d) {
    DataSet data;
    if (data.open_entry(d) != 0 || !data.has_season) return missing();
    double best = missing();
    while (data.next() == 0)
        if (!is_missing(data.slots[2]) && (is_missing(best) || data.slots[2] > best)) best = data.slots[2];
    return best;
}

}  // namespace

}  // namespace kalends::interval::custom

using namespace kalends;
using namespace kalends::interval::custom;

extern "C" {

int32_t getIndexC(ExtendedIntervalDescriptor* d, double* begin, double* end, double* season, double k) {
    Values v;
    const int32_t r = get_index(d, &v, k);
    put3(v, begin, end, season);
    return r;
}

int32_t findIndexC(ExtendedIntervalDescriptor* d, double* index, double* begin, double* end, double* season,
                   double x) {
    Values v;
    double i = missing();
    const int32_t r = find_index(d, &i, &v, x);
    if (index != nullptr) *index = i;
    put3(v, begin, end, season);
    return r;
}

int32_t customGetObsC(ExtendedIntervalDescriptor* d, double* begin, double* end, double* season, void*, double r) {
    Values v;
    const int32_t result = get_obs(d, &v, r);
    put3(v, begin, end, season);
    return result;
}

int32_t customRangeD(ExtendedIntervalDescriptor* d, int32_t mode, double* first, int64_t* first_row,
                     int32_t* first_source, double* last, int64_t* last_row, int32_t* last_source, void*) {
    return range(d, mode, first, first_row, first_source, last, last_row, last_source);
}

int32_t customRange(ExtendedIntervalDescriptor* d, int32_t mode, double* first, double* last, void*) {
    return range(d, mode, first, nullptr, nullptr, last, nullptr, nullptr);
}

double customINTNX(ExtendedIntervalDescriptor* d, double start, double n) {
    Values v;
    return step(d, start, n, &v) == 0 ? v.begin : missing();
}
double customINTNXE(ExtendedIntervalDescriptor* d, double start, double n) {
    Values v;
    return step(d, start, n, &v) == 0 ? v.end : missing();
}
double customINTINDEX(ExtendedIntervalDescriptor* d, double start, double n) {
    Values v;
    return step(d, start, n, &v) == 0 ? v.season : missing();
}

void customINTNXBES(ExtendedIntervalDescriptor* d, double* begin, double* end, double* season, double value) {
    Values v;
    if (step(d, value, -1, &v) != 0) v = Values{};
    put3(v, begin, end, season);
}

double customINTCK(ExtendedIntervalDescriptor* d, double a, double b) {
    Values v;
    double ia = missing(), ib = missing();
    if (find_index(d, &ia, &v, a) != 0 || is_missing(ia)) return missing();
    if (find_index(d, &ib, &v, b) != 0 || is_missing(ib)) return missing();
    return static_cast<double>(trunc64(ib) - trunc64(ia));
}

double customINTSEAS(ExtendedIntervalDescriptor* d) {
    if (d == nullptr) return missing();
    const CustomIntervalTable* t = table_of(d);
    if (t == nullptr) return seasons_from_data_set(d->interval);
    int64_t g = 0, f = 0;
    if (grouping(d, &g, &f) != 0 || g > 1 || t->season == nullptr) return missing();
    double best = missing();
    for (int32_t r = 0; r < t->rows; ++r)
        if (!is_missing(t->season[r]) && (is_missing(best) || t->season[r] > best)) best = t->season[r];
    return best;
}

double customFindRawIndexC(ExtendedIntervalDescriptor* d, int64_t* raw, double* begin, double* end, void*,
                           double v) {
    double b = missing(), e = missing();
    int64_t r = -1;
    double result = missing();
    auto answer = [&](int64_t row, double bb, double ee, double res) { r = row; b = bb; e = ee; result = res; };
    const CustomIntervalTable* t = table_of(d);
    double first = missing(), last = missing();
    int64_t first_row = -1, last_row = -1;
    int32_t first_source = 32, last_source = 32;
    auto before = [&] {
        if (first_source == 66) answer(first_row - 1, dot('M'), first - 1, dot('B'));
        else answer(first_row, dot('M'), first, static_cast<double>(first_row));
    };
    auto after = [&] {
        if (last_source == 66) answer(last_row, last, dot('I'), static_cast<double>(last_row));
        else answer(last_row + 1, last + 1, dot('I'), dot('A'));
    };
    if (t != nullptr && t->rows > 0) {
        const Rows rows{t};
        const int64_t n = rows.n();
        if (is(v, 'M')) {
            if (range(d, -1, &first, &first_row, &first_source, nullptr, nullptr, nullptr) == 0) before();
        } else if (is(v, 'I')) {
            if (range(d, 1, nullptr, nullptr, nullptr, &last, &last_row, &last_source) == 0) after();
        } else if (!is_missing(v) &&
                   range(d, 0, &first, &first_row, &first_source, &last, &last_row, &last_source) == 0 &&
                   !is_missing(first)) {
            if (v < first) before();
            else if (v == first && first_source == 69) answer(first_row, dot('M'), first, static_cast<double>(first_row));
            else if (v > last) after();
            else if (v == last && last_source == 66) answer(last_row, last, dot('I'), static_cast<double>(last_row));
            else if (rows.has_end()) {
                auto row_answer = [&](int64_t k) { answer(k, rows.B(k), rows.E(k), static_cast<double>(k)); };
                if (v == first) row_answer(first_row);
                else if (v == last) row_answer(last_row);
                else {
                    for (int64_t k = first_row; k <= last_row; ++k) {
                        const double B = rows.B(k);
                        if (k > first_row && !is_missing(B) && !is_missing(rows.E(k - 1)) && rows.E(k - 1) < v && v < B) {
                            answer(k - 1, rows.E(k - 1) + 1, B - 1, dot('H'));
                            break;
                        }
                        if (!is_missing(B) && !is_missing(rows.E(k)) && B <= v && v <= rows.E(k)) {
                            row_answer(k);
                            break;
                        }
                    }
                }
            } else {
                double kept = missing();
                for (int64_t k = first_row; k < last_row && k < n; ++k) {
                    if (!is_missing(rows.B(k + 1))) kept = rows.B(k + 1) - 1;
                    if (!is_missing(rows.B(k)) && !is_missing(kept) && rows.B(k) <= v && v <= kept) {
                        answer(k, rows.B(k), kept, static_cast<double>(k));
                        break;
                    }
                }
            }
        }
    }
    if (raw != nullptr) *raw = r;
    if (begin != nullptr) *begin = b;
    if (end != nullptr) *end = e;
    return result;
}

int32_t customINTFMT(ExtendedIntervalDescriptor* d, char* name, int16_t* name_length, int16_t* width,
                     int16_t* second_width) {
    int16_t dummy = 0;
    if (name_length == nullptr) name_length = &dummy;
    int16_t* w1 = width != nullptr ? width : &dummy;
    int16_t* w2 = second_width != nullptr ? second_width : &dummy;
    *name_length = *w1 = *w2 = 0;
    if (d == nullptr) return -1;
    DataSet data;
    if (data.open_entry(d->interval) != 0) return -1;
    auto put = [&](std::string_view text, int16_t a, int16_t b) {
        const auto n = static_cast<int16_t>(std::min<std::size_t>(text.size(), 32));
        if (name != nullptr) std::memcpy(name, text.data(), static_cast<std::size_t>(n));
        *name_length = n;
        *w1 = a;
        *w2 = b;
    };
    const VariableAttributes& a = data.begin_attributes;
    if (a.format_length > 0) {
        const std::string_view format(a.format, static_cast<std::size_t>(std::min<int16_t>(a.format_length, 32)));
        int16_t w = a.format_width, v = a.format_width;
        if (w == 0) {
            unsigned char info[64] = {};
            void* handle = nullptr;
            if (xfrname(task_handle(), format.data(), static_cast<int64_t>(format.size()), 70, info, &handle) == 0) {
                std::memcpy(&w, info + 2, 2);
                std::memcpy(&v, info + 4, 2);
            }
        }
        put(format, w, v);
        return 0;
    }
    double first = missing(), last = missing();
    if (range(d, 0, &first, nullptr, nullptr, &last, nullptr, nullptr) != 0 || is_missing(first)) return -1;
    if (std::fabs(first) < 86400 && is_missing(last)) return -1;
    if (std::fabs(first) >= 86400 || (!is_missing(last) && std::fabs(last) >= 86400)) put("DATETIME", 16, 16);
    else put("DATE", 9, 7);
    return 0;
}

}  // extern "C"
