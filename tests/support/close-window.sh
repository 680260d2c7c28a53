# Sourced by the standalone apps' tests: closes the app's window as a user does and expects the
# app, whose process ID is in app_pid, to exit cleanly. Every wait is bounded.
#   close_window_and_expect_clean_exit <window> <app's log file>

close_window_and_expect_clean_exit() {
    local window="$1" log="$2" status=0

    # The window manager's close request (its Alt+F4), typed into the focused window as a user
    # does; the window may be gone before the keys are released. On a busy machine the keys can
    # reach the window manager before it sees the window as active, so, like a user, press them
    # again.
    for _ in 1 2 3; do
        timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null || true
        xdotool key alt+F4 2>/dev/null || true

        for _ in $(seq 1 100); do
            kill -0 "$app_pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done

    if kill -0 "$app_pid" 2>/dev/null; then
        echo "the app did not quit within 30 s of three requests to close its window"
        cat "$log"
        exit 1
    fi

    wait "$app_pid" || status=$?
    app_pid=""
    echo "exit status $status"
    [ "$status" -eq 0 ] || { cat "$log"; exit 1; }
}
