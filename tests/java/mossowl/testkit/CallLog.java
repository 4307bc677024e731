package mossowl.testkit;

// What the game called on the Java side, for the native tests to read back. Arguments are
// written as their UTF-16 code units in hex, so the record is plain ASCII whatever the text
// and the test reads it without trusting the conversions under test.
public final class CallLog {
    private static final StringBuilder calls = new StringBuilder();

    private CallLog() {}

    public static synchronized void add(String name) {
        calls.append(name).append('\n');
    }

    public static synchronized void add(String name, String arg) {
        calls.append(name).append('(').append(units(arg)).append(")\n");
    }

    // Everything recorded since the last drain, one call a line.
    public static synchronized String drain() {
        String all = calls.toString();
        calls.setLength(0);
        return all;
    }

    public static String units(String s) {
        if (s == null) {
            return "null";
        }
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            if (i > 0) {
                out.append(' ');
            }
            out.append(String.format("%04x", (int) s.charAt(i)));
        }
        return out.toString();
    }
}
