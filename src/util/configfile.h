// A small key=value settings file held in memory as an ordered map of texts.
// Main thread only. read() replaces everything it held; write() goes through the
// atomic writer, so a reader never sees a half-written file.
#pragma once

#include <map>
#include <string>
#include <vector>

class configfile {
  public:
    configfile() = default;
    virtual ~configfile() = default;

    // Reads at most 500 lines; a line of 1024 or more characters is reported and skipped; a
    // last line without a line feed is read. 0 when the file was read, else the errno of its
    // failed open or read (ENOENT when there is no file), or not_regular_file for a pipe or a
    // device in the file's place (not read from), and then the map is empty.
    int read(const std::string& path);
    static constexpr int not_regular_file = -1;
    // What a result of read() other than 0 says: the system's reason for an errno.
    static std::string failure_reason(int error);
    void write(const std::string& path);

    // A missing key is inserted with the empty value (so the result is 0).
    int get_int(const std::string& key);
    // A missing key is inserted with the empty value.
    std::string get_string(const std::string& key);
    // The default serves a missing key only, which is not inserted.
    double get_double(const std::string& key, double default_value);

    void set_int(const std::string& key, int value);
    // Stored with three significant figures' worth of decimals: 0.75 as 0.7500.
    void set_double(const std::string& key, double value);
    void set_string(const std::string& key, const std::string& value);

    bool has(const std::string& key) const;
    // The same keys with the same values.
    bool operator==(const configfile& other) const = default;
    // Every key held, in byte order.
    std::vector<std::string> keys() const;

  private:
    std::map<std::string, std::string> entries;
};
