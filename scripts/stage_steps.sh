# shellcheck shell=bash
# Sourced by the stages that run in named steps, with the stage's name: `step NAME COMMAND...`
# runs a step and prints its time, and `finish_stage` closes the stage: it prints the failed
# steps and exits 1 if any failed.
#     source scripts/stage_steps.sh STAGE

stage_name=${1:?source stage_steps.sh with the stage name}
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
        return 0
    fi
    echo "$stage_name stage: FAILED after $total s: ${failed_steps[*]}"
    exit 1
}
