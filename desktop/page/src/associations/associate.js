// File associations: what the program may open for the current user. (Being
// built: these are the names the page uses.)

// Reads the answers from the settings and offers the registration; answers
// a text to log, or "" when there is nothing to say.
export async function associationsStart() {
  return ''
}
