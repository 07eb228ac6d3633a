// The Node and Network Configuration forms offscreen.
