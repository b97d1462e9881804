# shellcheck shell=bash
# Sourced by the stages that run in named steps. Set `stage_name` first; `step NAME COMMAND...`
# runs a step and prints its time, and `finish_stage` closes the stage with its failed steps and
# exits (1 if any failed).

failed_steps=()
stage_started=$SECONDS

step() {
    local name="$1"
    shift
    echo "--- $stage_name: $name"
    local started=$SECONDS
    if "$@"; then
        echo "--- $stage_name: $name passed in $((SECONDS - started)) s"
    else
        echo "--- $stage_name: $name FAILED after $((SECONDS - started)) s"
        failed_steps+=("$name")
        return 1
    fi
}

finish_stage() {
    local total=$((SECONDS - stage_started))
    if ((${#failed_steps[@]} == 0)); then
        echo "$stage_name stage: all steps passed in $total s"
        exit 0
    fi
    echo "$stage_name stage: FAILED after $total s: ${failed_steps[*]}"
    exit 1
}
